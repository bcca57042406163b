// Automatic refinement of the mesh of norvex.in to a tolerance.
//
// Each step writes the mesh as a problem text (norvex.refined.in: the
// file's segments split into sub-segments), solves exactly that text in a
// private directory and estimates where the mesh is too coarse: the linear
// density of an element misses the density's curvature by h^2 |q''| / 8
// (h the element's length), which the second differences of the solved
// densities give. Elements above the tolerance (relative to the highest
// stress, or to the highest stress of a medium a face of theirs touches
// when that is lower) are halved, and the next step solves again, until the
// indicator and the change of every boundary's highest stress (relative to
// it), of the highest stress in each medium (relative to it) and of every
// charge (relative to the largest charge) between two steps are below the
// tolerance, or the node budget is spent.
//
// Corners, the ends of open boundaries and triple points are watched: a
// point whose stress keeps growing by the same factor whenever its elements
// are halved (a sharp edge, a re-entrant corner) has no finite stress; it is
// named, the elements around it are no longer refined, and the highest
// stress of its boundary is reported without it beside the value at it.
//
// The user's directory gets norvex.refined.in, norvex.out (the report of
// the last step and the refinement table) and norvex.sum (the last step's
// summary, the table and the singular points); norvex.in and the stored
// results are not touched.
#pragma once

#include <filesystem>

#include "solver/run/run_options.h"

// Refines the problem of a directory as described above.
//
// Inputs:
//   options    the tolerance (refine_tolerance), the node budget
//              (max_nodes) and the thread count; each step's solution goes
//              through the whole run sequence with them
//   directory  where norvex.in and fnam.in are, and the results go; empty
//              for the working directory
//   console    whether the steps and the summary are shown on the console
//   in_process true: each step is solved in this process (a program that
//              calls the solver as a library, whose OpenMP threads may have
//              run: a forked child can hang in their pool); false: in a
//              child process, as the command line does, so that only the
//              child works in the step's directory
// Throws RunError when norvex.in or fnam.in cannot be read, when the file
// asks for stored results, when its contours are faulty, when a step's
// solution fails (its message), or when a file cannot be written.
void refine_mesh(const RunOptions& options, const std::filesystem::path& directory = {}, bool console = true,
                 bool in_process = false);
