#include "solver/run/read_iteration_inputs.h"

// Not built yet: the run sequence has nothing to do at this stage.
void read_iteration_inputs(RunState& /*run*/) {}
