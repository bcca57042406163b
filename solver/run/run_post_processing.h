// Run modes 2 to 6: one post-processing option on the stored results.
#pragma once

#include "solver/run/run_state.h"

// Runs the option that run.run_mode names (2: field along lines, 3:
// equipotentials, 4: field vectors, 5: equifield lines, 6: a field line) on
// the run's solution, on run.thread_count threads; its files go to the
// working directory.
//
// Throws RunError naming a file that cannot be written.
void run_post_processing(RunState& run);
