// Creepage lengths, node normal angles, node areas and element surface resistances, with their listings and "norvex.ara".
#pragma once

#include "solver/run/run_state.h"

void compute_boundary_geometry(RunState& run);
