// The whole driver run in the current directory: start, settings,
// iterations, histories, clean-up. Failures are thrown as DriverError.
#pragma once

#include <string>

// Exit status of a series that an iteration drove to max_iterations without
// meeting its tolerance: its results are those of the last iteration, but
// they are not the converged ones the user asked for.
inline constexpr int not_converged_status = 2;

// The message for such a series.
//
// Inputs:
//   iterations              the iterations run
//   largest_change_percent  of the last iteration, percent
// Returns "not converged after N iterations: largest change X %" (for one
// iteration, that it had nothing to compare with).
std::string not_converged_message(int iterations, double largest_change_percent);

// The whole driver run in the current directory, under its lock.
//
// Returns 0, or not_converged_status (the message is then on the console and
// in "norvex.out", and the histories are written).
// Throws DriverError for a failure, after writing the histories of the
// completed iterations.
int run_driver();
