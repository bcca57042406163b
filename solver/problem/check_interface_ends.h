// The free ends of open dielectric interfaces: where an insulator meets an
// electrode (a triple point) the two must share a node, or the solver sees
// no junction there. An end that lies on a conductor between its nodes, or
// an interface that runs on into the conductor, is refused with the place
// to mend; an end that stops just short of another boundary (within about
// an element) is warned of with the gap. Where an end lies is decided by
// the coincidence tests first (at a node, then on a conductor's contour),
// and only then by the crossing tests: a typed end lies a rounding to
// either side of the contour it meets.
#pragma once

#include <cstdio>

#include "solver/problem/problem_model.h"
#include "solver/problem/problem_record.h"

// Checks every free end of every open interface.
//
// Inputs:
//   model   the discretized model
//   record  its segments in file order (the line of each)
// Outputs:
//   echo    warnings appended (may be null), also on the error stream: an end
//           within near_miss_fraction of its element's length of another
//           boundary, the plane or the axis without meeting it at a node
// Throws RunError "Error in norvex.in, line N: boundary B ..." for an end on
// a conductor between its nodes (the point and the conductor's segment to
// split there) and for an interface that runs into a conductor (the node to
// end on).
void check_interface_ends(const ProblemModel& model, const ProblemRecord& record, std::FILE* echo);
