#include "solver/base/bounded_word.h"

#include <cctype>

bool read_bounded_word(std::FILE* in, std::string& word, std::size_t longest) {
  word.clear();
  int c = std::fgetc(in);
  while (c != EOF && std::isspace(c)) c = std::fgetc(in);
  while (c != EOF && !std::isspace(c)) {
    word.push_back(static_cast<char>(c));
    if (word.size() > longest) return true;
    c = std::fgetc(in);
  }
  // The white space that ended the word stays for the next read (on the
  // console a line end tells where an answer ended).
  if (c != EOF) std::ungetc(c, in);
  return !word.empty();
}

bool skip_rest_of_word(std::FILE* in, std::size_t longest) {
  int c = std::fgetc(in);
  for (std::size_t skipped = 0; c != EOF && !std::isspace(c); ++skipped) {
    if (skipped == longest) return false;
    c = std::fgetc(in);
  }
  if (c != EOF) std::ungetc(c, in);
  return true;
}
