/*
 * Turns console input into bounded words and finite numbers, with the tail of an overlong word
 * dropped so that the next read does not take it for another answer.
 */
#include "solver/base/console_words.h"

#include "solver/base/bounded_word.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

bool console_word(std::FILE* in, std::string& word, bool& too_long) {
  const bool read = read_bounded_word(in, word, longest_answer_word);
  // An overlong word arrives with 257 characters; one of exactly 256 passes uncut.
  too_long = word.size() > longest_answer_word;
  if (too_long) {
    word.resize(longest_answer_word);
    skip_rest_of_word(in);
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
  // The whole word must be used up: "12abc" stops after 12 and is refused, as is "1e999", which
  // overflows to infinity.
  if (end != word.c_str() + word.size() || !std::isfinite(v)) return 0;
  value = v;
  return 1;
}

void skip_console_line(std::FILE* in) {
  int c = std::fgetc(in);
  while (c != EOF && c != '\n') c = std::fgetc(in);
}

void report_too_many_invalid_answers() {
  std::printf("\n  %d answers in a row were not understood: the dialogue ends as at the end of the input.\n",
              max_invalid_answers);
  std::fflush(stdout);
}
