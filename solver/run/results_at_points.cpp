#include "solver/run/results_at_points.h"

// Not built yet: the run sequence has nothing to do at this stage.
void results_at_points(RunState& /*run*/) {}
