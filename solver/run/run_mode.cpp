#include "solver/run/run_mode.h"

#include <cmath>
#include <cstdio>

// Tolerance of the run-mode tests: the parameter is a float typed by hand.
static constexpr double run_mode_tolerance = 0.0001;

float parse_run_mode(const std::string& parameter) {
  float value = 0.0f;
  if (std::sscanf(parameter.c_str(), "%f", &value) != 1) value = 0.0f;
  return value;
}

bool run_mode_is(float run_mode, int k) {
  return std::fabs(double(run_mode) - double(k)) < run_mode_tolerance;
}
