// The solver's single command-line parameter.
#pragma once

#include <optional>
#include <string>

// The run mode of the command-line parameter. A word that is not one
// ("run", "help", "-x", "3xyz") is no run mode: mistyped, it must not start
// the driver's mode, whose wipe deletes results.
//
// Inputs:
//   parameter  the word as typed
// Returns the number when the whole word is a finite decimal number ("-1",
// "2", "1.00005", "3e0"), none otherwise.
std::optional<double> parse_run_mode(const std::string& parameter);

// Returns true when |run_mode - k| < 0.0001, in double precision.
bool run_mode_is(double run_mode, int k);

// Returns true for exactly 0: the driver's mode (preserve and wipe, read the
// hand-over files).
inline bool is_driver_mode(double run_mode) { return run_mode == 0.0; }
