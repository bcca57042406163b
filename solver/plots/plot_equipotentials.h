// Run mode 3: equipotential lines traced through the field, written to "norvex.eqp" and "norvex.eqp_cfg".
#pragma once

#include "solver/run/run_state.h"

void plot_equipotentials(RunState& run);
