#include "solver/base/read_numbers.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "solver/base/bounded_word.h"
#include "solver/base/run_error.h"

namespace {

// Longest word quoted back in a message; longer words are cut.
constexpr std::size_t quoted_word_limit = 40;
// Longest word read: far beyond any number, and it keeps a file without
// white space (or a device such as /dev/zero) from filling the memory.
constexpr std::size_t longest_word = 4096;

// The next white-space-delimited word, or false at the end of the file.
bool next_word(TextFile& file, std::string& word) {
  const bool read = read_bounded_word(file.get(), word, longest_word);
  if (word.size() > longest_word)
    throw_bad_content(file, "a word of more than " + std::to_string(longest_word) + " characters");
  return read;
}

std::string quoted_word(const std::string& word) {
  if (word.size() <= quoted_word_limit) return "\"" + word + "\"";
  return "\"" + word.substr(0, quoted_word_limit) + "...\"";
}

}  // namespace

void throw_bad_content(const TextFile& file, const std::string& detail) {
  throw RunError("Error in file " + file.name + ": " + detail + ".\n");
}

bool read_int(TextFile& file, int& value, const std::string& what) {
  std::string word;
  if (!next_word(file, word)) return false;
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(word.c_str(), &end, 10);
  if (end == word.c_str() || *end != '\0')
    throw_bad_content(file, quoted_word(word) + " is not a whole number (expected " + what + ")");
  if (errno == ERANGE || v < INT_MIN || v > INT_MAX)
    throw_bad_content(file, quoted_word(word) + " is out of range (expected " + what + ")");
  value = static_cast<int>(v);
  return true;
}

bool read_float(TextFile& file, double& value, const std::string& what) {
  std::string word;
  if (!next_word(file, word)) return false;
  char* end = nullptr;
  const double v = std::strtod(word.c_str(), &end);
  if (end == word.c_str() || *end != '\0')
    throw_bad_content(file, quoted_word(word) + " is not a number (expected " + what + ")");
  if (!std::isfinite(v))
    throw_bad_content(file, quoted_word(word) + " is not a finite number (expected " + what + ")");
  value = v;
  return true;
}

int require_int(TextFile& file, const std::string& what) {
  int v = 0;
  if (!read_int(file, v, what)) throw_bad_content(file, "the file ends where " + what + " was expected");
  return v;
}

double require_float(TextFile& file, const std::string& what) {
  double v = 0.0;
  if (!read_float(file, v, what)) throw_bad_content(file, "the file ends where " + what + " was expected");
  return v;
}
