/*
 * Formats line-numbered complaints about norvex.in: a refusal leaves by exception, a warning
 * prints and returns.
 */
#include "solver/problem/problem_messages.h"

#include "solver/base/run_error.h"

void refuse_problem_line(int line, const std::string& what) {
  throw RunError("\nError in norvex.in, line " + std::to_string(line) + ": " + what + "\n");
}

void warn_problem_line(std::FILE* echo, int line, const std::string& what) {
  const std::string message = "norvex.in, line " + std::to_string(line) + ": " + what;
  std::fprintf(stderr, "\nWarning: %s\n", message.c_str());
  // With a null echo the warning still reaches the error stream.
  if (echo) std::fprintf(echo, "\n** Warning: %s\n", message.c_str());
}
