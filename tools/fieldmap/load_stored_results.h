// The problem and the stored results of a solved problem, for the field map.
#pragma once

#include <filesystem>

#include "solver/run/run_state.h"

// Reads results_dir/norvex.in, norvex.q and norvex.rsl in place, as a run
// on stored results reads them. Nothing in results_dir is written.
//
// Inputs:
//   results_dir  the solved problem's directory
// Outputs:
//   run  ready for field_at_point (see load_stored_solution)
// Throws RunError naming the file and the directory when results_dir is no
// directory, or a file is missing or bad.
void load_stored_results(const std::filesystem::path& results_dir, RunState& run);
