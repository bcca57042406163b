// The command line of the discharge-inception run:
//   ferrinl --inception GAS [--pressure BAR] [--temperature CELSIUS] [--k VALUE]
#pragma once

#include <string>
#include <vector>

#include "solver/plots/discharge_inception.h"

// arguments: every parameter after the program name, "--inception" first.
// A missing or unknown gas, an unknown or repeated option, or a value that
// is not a number in its range ends the run with a RunError naming it.
InceptionSettings parse_inception_options(const std::vector<std::string>& arguments);
