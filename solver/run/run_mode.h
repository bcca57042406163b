// The solver's single command-line parameter.
#pragma once

#include <string>

// Converted as "%f" converts it: a parameter that is not a number is 0.
double parse_run_mode(const std::string& parameter);
// |run_mode - k| < 0.0001, in double precision.
bool run_mode_is(double run_mode, int k);
// Exactly 0: the driver's mode (preserve and wipe, read the hand-over files).
inline bool is_driver_mode(double run_mode) { return run_mode == 0.0; }
