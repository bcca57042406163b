// The extent of a problem's nodes and the step length the line tracers take
// from it.
#pragma once

#include "solver/problem/problem_model.h"

struct NodeBox {
  float rmin = 0.0f;  // m, r (planar x)
  float rmax = 0.0f;
  float zmin = 0.0f;  // m, z (planar y)
  float zmax = 0.0f;
};

// Box of every node from the first to the last node of every boundary. It
// starts from the origin when start_at_origin is true (axisymmetric plots:
// the axis and the ground plane belong to the picture), else from node 0.
NodeBox node_bounding_box(const ProblemModel& model, bool start_at_origin);

// Box of the nodes of boundary b alone (first to last node).
NodeBox boundary_node_box(const ProblemModel& model, int b);

// Base step of the tracers (m): a hundredth of the smaller non-vanishing
// extent of the box (z first, then r), a further fifth in planar geometry
// (geometry not 1), whose lines run in free space and close on themselves.
float tracer_base_step(const NodeBox& box, int geometry);
