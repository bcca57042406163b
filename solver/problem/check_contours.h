// The checks of the discretized contours that no single value of the problem
// file can show, run once the whole file is read and before anything is
// solved: junctions whose attachment moves the geometry, closed boundaries
// that do not return to their start, arcs of more than one full turn,
// conductors touching the grounded plane, and boundaries (or parts of one)
// that cross, touch or overlap anywhere but at a shared node.
//
// Every tolerance is a fraction of the length of the elements concerned,
// not of the geometry's size: the solver resolves nothing finer than its
// elements, and a problem of millimetre details in a metre-sized arrangement
// must be judged at its own scale.
#pragma once

#include <cstdio>

#include "solver/problem/problem_model.h"
#include "solver/problem/problem_record.h"

// Checks the discretized contours of a parsed problem as a whole.
//
// Inputs:
//   model   the discretized model, as the parser leaves it
//   record  its segments in file order (where each was placed, its input)
// Outputs:
//   echo    warnings appended (may be null): a junction whose overridden
//           start value disagrees by less than the refusal limit, but more
//           than rounding, is warned of here and on the error stream
// Throws RunError "Error in norvex.in, line N: boundary B, segment S: ..."
// with the points concerned and their distance, for the first fault found.
void check_contours(const ProblemModel& model, const ProblemRecord& record, std::FILE* echo);
