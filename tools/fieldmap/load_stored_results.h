// The problem and the stored results of a solved problem, read by the
// solver's own stages as a result run reads them.
#pragma once

#include <filesystem>

#include "solver/run/run_state.h"

// Reads results_dir/norvex.in, norvex.q and norvex.rsl through the stages of
// a result run (problem reader, resize, geometry stage, kernel preparation,
// charge and collocation reports in their stored-results paths), which leaves
// `run` ready for field_at_point. The stages write their listings and tables
// as they always do, but into a private temporary copy of the three files,
// removed afterwards: nothing in results_dir is touched. A missing or bad
// file ends with a RunError naming it and the directory.
void load_stored_results(const std::filesystem::path& results_dir, RunState& run);
