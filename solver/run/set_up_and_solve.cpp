#include "solver/run/set_up_and_solve.h"

// Not built yet: the run sequence has nothing to do at this stage.
void set_up_and_solve(RunState& /*run*/) {}
