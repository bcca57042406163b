#include "solver/run/report_charges.h"

// Not built yet: the run sequence has nothing to do at this stage.
void report_charges(RunState& /*run*/) {}
