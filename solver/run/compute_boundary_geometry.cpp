#include "solver/run/compute_boundary_geometry.h"

// Not built yet: the run sequence has nothing to do at this stage.
void compute_boundary_geometry(RunState& /*run*/) {}
