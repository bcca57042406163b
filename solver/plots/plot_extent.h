// The extent of a problem's nodes and the step length the line tracers take
// from it.
#pragma once

#include "solver/plots/search_window.h"
#include "solver/problem/problem_model.h"

struct NodeBox {
  double rmin = 0.0;  // m, r (planar x)
  double rmax = 0.0;
  double zmin = 0.0;  // m, z (planar y)
  double zmax = 0.0;
};

// Box of every node from the first to the last node of every boundary. It
// starts from the origin when start_at_origin is true (axisymmetric plots:
// the axis and the ground plane belong to the picture), else from node 0.
NodeBox node_bounding_box(const ProblemModel& model, bool start_at_origin);

// Box of the nodes of boundary b alone (first to last node).
NodeBox boundary_node_box(const ProblemModel& model, int b);

// Base step of the tracers (m): a hundredth of the smaller non-vanishing
// extent of the box (z first, then r), a further fifth in planar geometry
// geometry, whose lines run in free space and close on themselves.
double tracer_base_step(const NodeBox& box, Geometry geometry);

// The window the tracers keep their lines in unless a range is typed: the
// node box (from the origin in axisymmetric geometry, from the ground plane
// in both) widened on every side
// by twice its larger side, so that it grows with the
// problem and holds the lines that close round the electrodes far out;
// never left of the axis (axisymmetric) nor below the ground plane.
// Planar x may be negative.
SearchWindow default_search_window(const ProblemModel& model);

// Longest step of an adaptive tracer in the window (m): a hundredth of
// its diagonal.
double longest_tracer_step(const SearchWindow& window);
