// The command line of the discharge-inception run:
//   ferrinl --inception GAS [--pressure BAR] [--temperature CELSIUS] [--k VALUE]
#pragma once

#include <string>
#include <vector>

#include "solver/plots/discharge_inception.h"

// Reads the command line of the discharge-inception run.
//
// Inputs:
//   arguments  every parameter after the program name, "--inception" first
// Returns the gas, pressure (bar), temperature (degC) and streamer constant
// (the gas's unless --k is given).
// Throws RunError naming it for a missing or unknown gas, an unknown or
// repeated option, or a value that is not a number in its range.
InceptionSettings parse_inception_options(const std::vector<std::string>& arguments);
