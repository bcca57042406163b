// Run mode 2: potential and field along straight lines typed in on the console, written to "norvex.lin".
#pragma once

#include "solver/run/run_state.h"

void plot_field_along_lines(RunState& run);
