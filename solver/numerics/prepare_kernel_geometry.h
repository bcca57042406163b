// One-time preparation of the element data the coefficient kernels read.
#pragma once

#include "solver/problem/problem_model.h"

// For every straight element that ends a segment (a junction element) whose
// direction angle is neither 0 nor pi/2 (within axis_parallel_angle),
// replaces element_angle[S] by atan((z_E - z_S) / (r_E - r_S)) in
// (-pi/2, pi/2): the same tangent, taken from the element's own end points.
// In axisymmetric geometry also moves every node with r < 0 onto the axis
// (node_r set to 0) first: nothing lies left of the axis of rotation, and
// the nodes are the field points of the system's rows. Planar x is left
// alone. Idempotent; run it once before the first kernel call of a run.
//
// Inputs:
//   model  node arrays (last_node + 1 entries at least), element data and
//          the junction tables; junction elements outside 0..last_node are
//          skipped
// Outputs:
//   model  element_angle (per element, rad) of the angled junction
//          elements; axisymmetric: node_r (m) of the nodes left of the axis
void prepare_kernel_geometry(ProblemModel& model);
