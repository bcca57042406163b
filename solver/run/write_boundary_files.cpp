#include "solver/run/write_boundary_files.h"

// Not built yet: the run sequence has nothing to do at this stage.
void write_boundary_files(RunState& /*run*/) {}
