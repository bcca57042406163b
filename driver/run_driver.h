// The whole driver run in the current directory: start, settings,
// iterations, histories, clean-up. Failures are thrown as DriverError.
#pragma once

#include <string>

// Exit status of a series that an iteration drove to max_iterations without
// meeting its tolerance: its results are those of the last iteration, but
// they are not the converged ones the user asked for.
inline constexpr int not_converged_status = 2;

// The message for such a series: "not converged after N iterations:
// largest change X %".
std::string not_converged_message(int iterations, double largest_change_percent);

// Returns 0, or not_converged_status (the message is then on the console and
// in "norvex.out", and the histories are written).
int run_driver();
