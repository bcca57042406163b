#include "solver/run/run_post_processing.h"

// Not built yet: the run sequence has nothing to do at this stage.
void run_post_processing(RunState& /*run*/) {}
