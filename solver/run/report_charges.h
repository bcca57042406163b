// Writes "norvex.q" (or reads it back for stored results), lists the charge densities and the charge of every boundary; releases the system matrix.
#pragma once

#include "solver/run/run_state.h"

void report_charges(RunState& run);
