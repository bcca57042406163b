#include "solver/run/run_mode.h"

#include <cmath>
#include <cstdio>

// Tolerance of the run-mode tests: the parameter is a double typed by hand.
static constexpr double run_mode_tolerance = 0.0001;

double parse_run_mode(const std::string& parameter) {
  double value = 0.0;
  if (std::sscanf(parameter.c_str(), "%lf", &value) != 1) value = 0.0;
  return value;
}

bool run_mode_is(double run_mode, int k) {
  return std::fabs(double(run_mode) - double(k)) < run_mode_tolerance;
}
