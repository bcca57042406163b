// Run mode 1: potential and field at points typed in on the console.
// Prompts and results go to standard output, the results also to the report
// stream. Input that is not two finite numbers is asked for again; the
// dialogue ends at a "no" answer or wherever the input ends.
#pragma once

#include "solver/run/run_state.h"

void results_at_points(RunState& run);
