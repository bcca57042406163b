// Run mode 6: a field line traced from a typed-in point, written to "norvex.fld".
#pragma once

#include "solver/run/run_state.h"

void plot_field_line(RunState& run);
