// The solution that a solving run left in a directory, read in place and
// writing nothing there: for tools that evaluate stored results (the field
// map) beside the user's own files and runs.
#pragma once

#include <filesystem>

#include "solver/run/run_state.h"

// Reads the stored solution of a directory in place.
//
// Inputs:
//   directory  holds norvex.in, norvex.q and norvex.rsl (and the fingerprint
//              norvex.fpr that vouches for them)
// Outputs:
//   run  as a run on stored results has it after its stages: the model with
//        its kernel geometry prepared, the normals, the charge densities, the
//        node results and the node of the highest stress. The stages'
//        listings go nowhere; run.report is closed.
// Throws RunError with the solver's message when a file is missing or
// unusable, or when norvex.in has changed since the results were computed.
void load_stored_solution(const std::filesystem::path& directory, RunState& run);
