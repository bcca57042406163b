// Reads the driver's hand-over files in run mode 0 into the iteration settings, spreads the volume resistivities to the nodes and lists the resistivities in the report.
#pragma once

#include "solver/run/run_state.h"

void read_iteration_inputs(RunState& run);
