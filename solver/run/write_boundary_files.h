// "norvex.etan", "norvex.ernt" and the per-boundary result tables named in "fnam.in".
// "fnam.in" must name two files for every boundary (side 1, side 2); a
// missing name, a table that cannot be created or a table name that would
// overwrite an input or result file (protected_file_names.h) ends the run
// (RunError) before any table is written.
// The count line of "norvex.ernt" is the number of records it holds.
// A conductor with a medium on both faces (a sheet) gets a second table, of
// its other face, named after its first: "NAME.face2".
#pragma once

#include "solver/run/run_state.h"

// Appended to a sheet's side-1 table name for the table of its other face.
inline constexpr const char* second_face_suffix = ".face2";

// Writes the boundary tables of a run into run.directory.
//
// Inputs:
//   run  model, node results, settings (sur_iterate: "norvex.etan";
//        vol_iterate: "norvex.ernt"), directory with "fnam.in"
// Throws RunError naming the file as above, or a table that cannot be
// written.
void write_boundary_files(RunState& run);
