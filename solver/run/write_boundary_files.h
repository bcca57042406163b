// "norvex.etan", "norvex.ernt" and the per-boundary result tables named in "fnam.in".
#pragma once

#include "solver/run/run_state.h"

void write_boundary_files(RunState& run);
