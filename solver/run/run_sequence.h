// The solver's run: checks and converts the run mode, prepares the working
// directory, creates the run's arrays and calls every stage in order.
#pragma once

#include <string>
#include <vector>

// arguments: the command-line parameters after the program name.
// Returns the exit status (0 completed, 1 failed).
int run_solver(const std::vector<std::string>& arguments);
