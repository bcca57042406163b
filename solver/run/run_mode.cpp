#include "solver/run/run_mode.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

// Tolerance of the run-mode tests: the parameter is a double typed by hand.
static constexpr double run_mode_tolerance = 0.0001;

std::optional<double> parse_run_mode(const std::string& parameter) {
  // strtod also takes "inf", "nan" and hexadecimal forms, and skips leading
  // blanks: a run mode is written in plain decimal digits.
  if (parameter.empty()) return std::nullopt;
  for (const char c : parameter) {
    const bool allowed = std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.' ||
                         c == 'e' || c == 'E';
    if (!allowed) return std::nullopt;
  }
  char* end = nullptr;
  const double value = std::strtod(parameter.c_str(), &end);
  if (end != parameter.c_str() + parameter.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

bool run_mode_is(double run_mode, int k) {
  return std::fabs(double(run_mode) - double(k)) < run_mode_tolerance;
}
