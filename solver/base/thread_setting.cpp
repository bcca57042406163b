/*
 * Parses a thread count strictly: the whole text must be one decimal number in range, else it
 * throws.
 */
#include "solver/base/thread_setting.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "solver/base/run_error.h"

int thread_count_from_value(const char* value) {
  if (value == nullptr || *value == '\0') return 0;
  // strtol never clears errno, so an earlier error would otherwise refuse a good value.
  errno = 0;
  char* end = nullptr;
  const long count = std::strtol(value, &end, 10);
  // "8x" leaves end at the x and is refused.
  if (errno != 0 || end == value || *end != '\0' || count < 1 || count > most_threads)
    throw RunError(std::string("\nError: the environment variable ") + thread_count_variable +
                   " must be a whole number of threads from 1 to " + std::to_string(most_threads) + ", not \"" +
                   value + "\".\n");
  return static_cast<int>(count);
}
