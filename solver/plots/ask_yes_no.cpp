#include "solver/plots/ask_yes_no.h"

#include <cctype>
#include <cstdio>

bool ask_word(const std::string& prompt, std::string& answer) {
  std::fputs(prompt.c_str(), stdout);
  std::fflush(stdout);
  answer.clear();
  int c = std::fgetc(stdin);
  while (c != EOF && std::isspace(c)) c = std::fgetc(stdin);
  while (c != EOF && !std::isspace(c)) {
    answer.push_back(static_cast<char>(c));
    c = std::fgetc(stdin);
  }
  return !answer.empty();
}

bool answer_is_yes(const std::string& answer) { return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y'); }
