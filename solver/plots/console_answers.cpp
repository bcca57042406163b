#include "solver/plots/console_answers.h"

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

// Drops the rest of the current input line after an answer that was not
// understood, so that the question is asked again on fresh input.
void skip_line(std::FILE* in) {
  int c = std::fgetc(in);
  while (c != EOF && c != '\n') c = std::fgetc(in);
}

void print_prompt(const std::string& prompt) {
  std::fputs(prompt.c_str(), stdout);
  std::fflush(stdout);
}

// After a failed conversion: true if the question is to be asked again,
// false if the input has ended.
bool recover_from_bad_answer(const char* hint) {
  if (std::feof(stdin)) return false;
  std::clearerr(stdin);
  skip_line(stdin);
  if (std::feof(stdin)) return false;
  std::fputs(hint, stdout);
  return true;
}

}  // namespace

std::string format_prompt(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text;
  if (length > 0) {
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    text.assign(buffer.data(), static_cast<std::size_t>(length));
  }
  va_end(args);
  return text;
}

bool ask_int(const std::string& prompt, int& value) {
  for (;;) {
    print_prompt(prompt);
    long long read_value = 0;
    const int got = std::scanf("%lld", &read_value);
    if (got == 1 && read_value >= INT_MIN && read_value <= INT_MAX) {
      value = static_cast<int>(read_value);
      return true;
    }
    if (got == EOF) return false;
    if (got == 1) {
      // A whole number too large for the count it gives.
      std::fputs("\n  Please type a smaller whole number.\n", stdout);
      continue;
    }
    if (!recover_from_bad_answer("\n  Please type a whole number.\n")) return false;
  }
}

bool ask_floats(const std::string& prompt, std::span<double> values) {
  std::vector<double> read_values(values.size());
  for (;;) {
    print_prompt(prompt);
    std::size_t got = 0;
    bool finite = true;
    int status = 1;
    while (got < read_values.size()) {
      status = std::scanf("%lf", &read_values[got]);
      if (status != 1) break;
      if (!std::isfinite(read_values[got])) finite = false;
      ++got;
    }
    if (got == read_values.size() && finite) {
      for (std::size_t k = 0; k < values.size(); ++k) values[k] = read_values[k];
      return true;
    }
    if (status == EOF) return false;
    const char* hint = values.size() == 1 ? "\n  Please type a number.\n" : "\n  Please type the numbers asked for.\n";
    if (got == read_values.size()) {
      // Numbers, but one of them infinite or not a number.
      std::fputs(hint, stdout);
      continue;
    }
    if (!recover_from_bad_answer(hint)) return false;
  }
}

void report_end_of_input(const std::string& file_name) {
  std::printf("\n\n** --  End of input: the dialogue ends here; %s holds what was done .....  \n\n",
              file_name.c_str());
  std::fflush(stdout);
}
