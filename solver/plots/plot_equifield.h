// Run mode 5: lines of equal field intensity, written to "norvex.eqf".
#pragma once

#include "solver/run/run_state.h"

void plot_equifield(RunState& run);
