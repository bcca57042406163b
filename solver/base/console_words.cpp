/*
 * Reads console answers word by word, turns them into numbers, and bounds what an unusable input
 * can cost. console_number takes its word from console_word, and an endless word or line leaves
 * through the same message and a false return.
 */
#include "solver/base/console_words.h"

#include "solver/base/bounded_word.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace {

void report_endless_answer() {
  std::printf("\n  An answer of more than %zu characters without a break: the dialogue ends as at the end of the "
              "input.\n",
              longest_skipped_answer);
  std::fflush(stdout);
}

}  // namespace

bool UnusableAnswers::one_more() {
  // The hundredth call without a reset of count is the first to return true.
  if (++count < max_invalid_answers) return false;
  report_too_many_invalid_answers();
  return true;
}

bool console_word(std::FILE* in, std::string& word, bool& too_long) {
  const bool read = read_bounded_word(in, word, longest_answer_word);
  too_long = word.size() > longest_answer_word;
  if (too_long) {
    word.resize(longest_answer_word);
    if (!skip_rest_of_word(in, longest_skipped_answer)) {
      report_endless_answer();
      return false;
    }
  }
  return read;
}

int console_number(std::FILE* in, double& value) {
  std::string word;
  bool too_long = false;
  if (!console_word(in, word, too_long)) return -1;
  if (too_long) return 0;
  char* end = nullptr;
  const double v = std::strtod(word.c_str(), &end);
  // strtod stops at the first character it cannot use, so "12x" gives 0; "inf" and "1e999" parse
  // whole but are not finite.
  if (end != word.c_str() + word.size() || !std::isfinite(v)) return 0;
  value = v;
  return 1;
}

bool skip_console_line(std::FILE* in) {
  int c = std::fgetc(in);
  for (std::size_t skipped = 0; c != EOF && c != '\n'; ++skipped) {
    // Tested with the next character in hand: a line of exactly 1048576 characters still passes.
    if (skipped == longest_skipped_answer) {
      report_endless_answer();
      return false;
    }
    c = std::fgetc(in);
  }
  return c != EOF;
}

void report_too_many_invalid_answers() {
  std::printf("\n  %d answers in a row were not understood: the dialogue ends as at the end of the input.\n",
              max_invalid_answers);
  std::fflush(stdout);
}
