#include "solver/plots/ask_yes_no.h"

#include <cctype>
#include <cstdio>

#include "solver/base/console_words.h"

bool ask_word(const std::string& prompt, std::string& answer) {
  std::fputs(prompt.c_str(), stdout);
  std::fflush(stdout);
  // Bounded: only the first letter counts, and an endless word must not fill the memory.
  bool too_long = false;
  return console_word(stdin, answer, too_long);
}

bool answer_is_yes(const std::string& answer) { return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y'); }
