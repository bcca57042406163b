// Run mode 1: potential and field at points typed in on the console.
// Prompts and results go to standard output, the results also to the report
// stream. Input that is not two finite numbers is asked for again; the
// dialogue ends at a "no" answer or wherever the input ends.
#pragma once

#include <cstdio>

#include "solver/evaluation/solution.h"

// The option's dialogue: asks for a point, prints its potential and field
// (on the console and to report), and asks whether to go on.
//
// Inputs:
//   solution  the model, charges and node results; node arrays of
//             last_node + 5 entries
//   report    the report stream the results are copied to
// Outputs:
//   solution  the last point typed in (as evaluated, m) kept in the spare
//             node slot last_node + 2, which is why the solution is written
void results_at_points(Solution& solution, std::FILE* report);
