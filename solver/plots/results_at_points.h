// Run mode 1: potential and field at points typed in on the console.
// Prompts and results go to standard output, the results also to the report
// stream. Input that is not two finite numbers is asked for again; the
// dialogue ends at a "no" answer or wherever the input ends.
#pragma once

#include <cstdio>

#include "solver/evaluation/solution.h"

// The last point typed in is kept in the solution's spare node slot
// (last_node + 2), which is why the solution is written.
void results_at_points(Solution& solution, std::FILE* report);
