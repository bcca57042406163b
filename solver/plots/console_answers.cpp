/*
 * Asks the questions of a console dialogue, repeating each until its answer can be used. ask_int
 * and ask_floats run the same loop: prompt, read through console_number, then store the answer,
 * print the check's refusal, or skip the bad line and ask again. Both return false when the input
 * ends or UnusableAnswers calls a halt, leaving the caller's values as they were.
 */
#include "solver/plots/console_answers.h"

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "solver/base/console_words.h"

namespace {

void print_prompt(const std::string& prompt) {
  std::fputs(prompt.c_str(), stdout);
  std::fflush(stdout);
}

// After a failed conversion: true if the question is to be asked again,
// false if the input has ended (or has no line end to skip to).
bool recover_from_bad_answer(const char* hint) {
  if (std::feof(stdin)) return false;
  // clearerr also wipes the end-of-file mark, so the feof test has to come before it.
  std::clearerr(stdin);
  if (!skip_console_line(stdin)) return false;
  if (std::feof(stdin)) return false;
  std::fputs(hint, stdout);
  return true;
}

}  // namespace

std::string format_prompt(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  // The measuring pass uses up its argument list, so it runs on a copy and args stays fresh for
  // the writing pass.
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

bool ask_int(const std::string& prompt, int& value, const IntCheck& check) {
  UnusableAnswers unusable;
  for (bool first = true;; first = false) {
    // Refused, too large and unreadable answers all come back here, so one counter bounds them
    // together.
    if (!first && unusable.one_more()) return false;
    print_prompt(prompt);
    double read_value = 0.0;
    const int got = console_number(stdin, read_value);
    if (got < 0) return false;
    if (got == 1 && read_value == std::floor(read_value)) {
      // Tested before the cast, since converting a double beyond int's range, such as 1e12, is
      // undefined.
      if (read_value < INT_MIN || read_value > INT_MAX) {
        // A whole number too large for the count it gives.
        std::fputs("\n  Please type a smaller whole number.\n", stdout);
        continue;
      }
      const std::string hint = check ? check(static_cast<int>(read_value)) : std::string();
      if (hint.empty()) {
        value = static_cast<int>(read_value);
        return true;
      }
      std::fputs(hint.c_str(), stdout);
      continue;
    }
    if (!recover_from_bad_answer("\n  Please type a whole number.\n")) return false;
  }
}

// The range becomes ask_int's check: for 1 to 10, 12 yields a hint and another round, 10 an empty
// string, which accepts it.
bool ask_count(const std::string& prompt, int lowest, int highest, int& value) {
  return ask_int(prompt, value, [lowest, highest](int count) {
    if (count >= lowest && count <= highest) return std::string();
    return format_prompt("\n  Please type a whole number from %d to %d.\n", lowest, highest);
  });
}

bool ask_floats(const std::string& prompt, std::span<double> values, const NumbersCheck& check) {
  // Gathered apart, so a half-read or refused set never reaches the caller.
  std::vector<double> read_values(values.size());
  const char* hint = values.size() == 1 ? "\n  Please type a number.\n" : "\n  Please type the numbers asked for.\n";
  UnusableAnswers unusable;
  for (bool first = true;; first = false) {
    if (!first && unusable.one_more()) return false;
    print_prompt(prompt);
    std::size_t got = 0;
    int status = 1;
    while (got < read_values.size()) {
      status = console_number(stdin, read_values[got]);
      if (status != 1) break;
      ++got;
    }
    if (got == read_values.size()) {
      const std::string refusal = check ? check(read_values) : std::string();
      if (refusal.empty()) {
        for (std::size_t k = 0; k < values.size(); ++k) values[k] = read_values[k];
        return true;
      }
      std::fputs(refusal.c_str(), stdout);
      continue;
    }
    // With three numbers wanted, "1 2 x" stops at got = 2 and the whole set is asked for again.
    if (status < 0) return false;
    if (!recover_from_bad_answer(hint)) return false;
  }
}

void report_end_of_input(const std::string& file_name) {
  std::printf("\n\n** --  End of input: the dialogue ends here; %s holds what was done .....  \n\n",
              file_name.c_str());
  std::fflush(stdout);
}
