/*
 * Splits a file into words in one go and hands them out through an index; separate parsers turn a
 * single word into a number. The parsers do not touch the stream, so a caller can examine a word
 * and leave it unread.
 */
#include "driver/word_stream.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <limits>
#include <sstream>

#include "driver/driver_error.h"
#include "driver/driver_file.h"

namespace {

// Longest word read: far beyond any number or label, and it keeps a file
// without white space (or a device such as /dev/zero) from filling the memory.
constexpr std::size_t kLongestWord = 4096;

}  // namespace

std::optional<WordStream> try_read_word_stream(const std::string& name) {
  std::ifstream in(name);
  if (!in) return std::nullopt;
  WordStream stream;
  stream.file_name = name;
  // The width lets one character more than the limit through: a word of 4096 passes, while a
  // longer one arrives cut to 4097 and is refused below.
  for (std::string word; in >> std::setw(kLongestWord + 1) >> word;) {
    if (word.size() > kLongestWord)
      throw DriverError("File " + name + ": a word of more than " + std::to_string(kLongestWord) +
                        " characters; the file is not one of this program's text files.\n");
    stream.words.push_back(word);
  }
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
  // strtol reports overflow through errno but does not clear it, so an old value would look like a
  // failure.
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(word.c_str(), &end, 10);
  // "12.5" stops at the point and is refused. Where long is wider than int, 3000000000 fits the
  // long and only the limits catch it.
  if (*end != '\0' || errno == ERANGE || value < std::numeric_limits<int>::min() ||
      value > std::numeric_limits<int>::max())
    return std::nullopt;
  return static_cast<int>(value);
}

std::optional<double> parse_float_word(const std::string& word) {
  if (word.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(word.c_str(), &end);
  // Overflow gives infinity, so "1e999" fails here too. A word with no number leaves end at its
  // first character, which is not the terminator.
  if (*end != '\0' || !std::isfinite(value))
    return std::nullopt;
  return value;
}
