// Run modes 2 to 6: one post-processing option on the stored results.
#pragma once

#include "solver/run/run_state.h"

void run_post_processing(RunState& run);
