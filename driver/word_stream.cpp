/*
 * Loads a whole text file into memory as words, then hands them out in order and converts them to
 * numbers. The file is checked, read to its end and closed before the caller sees a word, so later
 * parsing touches no file. A name that does not open becomes an empty optional, which the reader
 * for required files turns into an error; a wrong kind of file, an overlong word or a read error
 * throws. Between calls only the index in the stream changes.
 */
#include "driver/word_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "driver/driver_error.h"
#include "driver/driver_file.h"

namespace {

// Longest word read: far beyond any number or label, and it keeps a file
// without white space from filling the memory.
constexpr std::size_t kLongestWord = 4096;

const char* kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO (named pipe)";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  return "not a regular file";
}

[[noreturn]] void not_regular(const std::string& name, mode_t mode) {
  throw DriverError("Can not open file " + name + " for reading: " + name + " is " + kind_of(mode) +
                    ", not a regular file\n");
}

// Opened without blocking and examined before anything is read: a FIFO
// without a writer would hang the series, a device has no end. Returns the
// open file, or nothing when the name does not open.
std::unique_ptr<std::FILE, DriverFileCloser> open_regular_input(const std::string& name) {
  struct stat st {};
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    // A socket does not open (ENXIO): say what it is.
    if (::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) not_regular(name, st.st_mode);
    return nullptr;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    // The mode was zeroed at the start, so 0 here means fstat failed and there is no file type to
    // report.
    if (st.st_mode == 0) return nullptr;
    not_regular(name, st.st_mode);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::unique_ptr<std::FILE, DriverFileCloser> file(::fdopen(fd, "r"));
  // fdopen takes over the descriptor only when it succeeds; after a failure it must be closed here
  // or it leaks.
  if (!file) ::close(fd);
  return file;
}

}  // namespace

std::optional<WordStream> try_read_word_stream(const std::string& name) {
  const std::unique_ptr<std::FILE, DriverFileCloser> in = open_regular_input(name);
  if (!in) return std::nullopt;
  WordStream stream;
  stream.file_name = name;
  // Kept as an int: fgetc gives 0 to 255 or EOF, which isspace accepts, while a negative char
  // would be undefined.
  int c = std::fgetc(in.get());
  for (;;) {
    while (c != EOF && std::isspace(c)) c = std::fgetc(in.get());
    if (c == EOF) break;
    std::string word;
    while (c != EOF && !std::isspace(c)) {
      word.push_back(static_cast<char>(c));
      // Tested after each character, so 4096 pass and the 4097th throws before the word can grow
      // further.
      if (word.size() > kLongestWord)
        throw DriverError("File " + name + ": a word of more than " + std::to_string(kLongestWord) +
                          " characters; the file is not one of this program's text files.\n");
      c = std::fgetc(in.get());
    }
    stream.words.push_back(std::move(word));
  }
  // A read error also ends the loops with EOF; without this test a partly read file would pass as
  // complete.
  if (std::ferror(in.get()))
    throw DriverError("Error reading file " + name + ": " + std::strerror(errno) + "\n");
  return stream;
}

WordStream read_word_stream(const std::string& name) {
  std::optional<WordStream> stream = try_read_word_stream(name);
  if (!stream) throw DriverError(cannot_open_message(name));
  return *std::move(stream);
}

bool at_end(const WordStream& stream) { return stream.next >= stream.words.size(); }

std::optional<std::string> next_word(WordStream& stream) {
  if (at_end(stream)) return std::nullopt;
  return stream.words[stream.next++];
}

std::optional<int> parse_int_word(const std::string& word) {
  if (word.empty()) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(word.c_str(), &end, 10);
  // Without digits, end stays at the first character, so "abc" is refused like "12a". The int
  // limits matter where long is wider: 3000000000 fits a 64-bit long but not an int.
  if (*end != '\0' || errno == ERANGE || value < std::numeric_limits<int>::min() ||
      value > std::numeric_limits<int>::max())
    return std::nullopt;
  return static_cast<int>(value);
}

std::optional<double> parse_float_word(const std::string& word) {
  if (word.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(word.c_str(), &end);
  // Overflow needs no errno test: 1e999 becomes infinity and is refused here, while a number too
  // small, such as 1e-999, is accepted as 0 or nearly 0.
  if (*end != '\0' || !std::isfinite(value))
    return std::nullopt;
  return value;
}
