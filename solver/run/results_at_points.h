// Run mode 1: potential and field at points typed in on the console.
#pragma once

#include "solver/run/run_state.h"

void results_at_points(RunState& run);
