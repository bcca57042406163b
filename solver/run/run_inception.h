// The discharge-inception run on the stored results of a d.c. or a.c. solve.
#pragma once

#include <string>
#include <vector>

// arguments: every parameter after the program name, "--inception" first.
// Returns the exit status.
int run_inception(const std::vector<std::string>& arguments);
