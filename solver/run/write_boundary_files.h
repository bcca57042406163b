// "norvex.etan", "norvex.ernt" and the per-boundary result tables named in "fnam.in".
// "fnam.in" must name two files for every boundary (side 1, side 2); a
// missing name, a table that cannot be created or a table name that would
// overwrite an input or result file (protected_file_names.h) ends the run
// (RunError) before any table is written.
// The count line of "norvex.ernt" is the number of records it holds.
#pragma once

#include "solver/run/run_state.h"

// Writes the boundary tables of a run into run.directory.
//
// Inputs:
//   run  model, node results, settings (sur_iterate: "norvex.etan";
//        vol_iterate: "norvex.ernt"), directory with "fnam.in"
// Throws RunError naming the file as above, or a table that cannot be
// written.
void write_boundary_files(RunState& run);
