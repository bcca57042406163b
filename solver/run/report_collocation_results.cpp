#include "solver/run/report_collocation_results.h"

// Not built yet: the run sequence has nothing to do at this stage.
void report_collocation_results(RunState& /*run*/) {}
