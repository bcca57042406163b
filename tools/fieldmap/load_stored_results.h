// The problem and the stored results of a solved problem, for the field map.
#pragma once

#include <filesystem>

#include "solver/run/run_state.h"

// Reads results_dir/norvex.in, norvex.q and norvex.rsl in place, as a run
// on stored results reads them, which leaves `run` ready for field_at_point.
// Nothing in results_dir is written. A missing or bad file ends with a
// RunError naming it and the directory.
void load_stored_results(const std::filesystem::path& results_dir, RunState& run);
