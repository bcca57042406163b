// Run mode 4: field vectors on a grid of points, written to "norvex.vec".
#pragma once

#include "solver/run/run_state.h"

void plot_field_vectors(RunState& run);
