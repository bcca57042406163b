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

// Box of every node from the first to the last node of every boundary.
//
// Inputs:
//   model            the discretized model
//   start_at_origin  true: the box starts from the origin (axisymmetric
//                    plots: the axis and the ground plane belong to the
//                    picture); false: from node 0
// Returns the box, m.
NodeBox node_bounding_box(const ProblemModel& model, bool start_at_origin);

// Returns the box (m) of the nodes of boundary b alone (first to last node);
// b is 0-based, within 0..last_boundary.
NodeBox boundary_node_box(const ProblemModel& model, int b);

// Base step of the tracers: a hundredth of the smaller extent of the box
// above 1e-5 m (z first, then r; 1e6 m when the box is flat both ways), a
// further fifth in planar geometry, whose lines run in free space and close
// on themselves.
//
// Inputs:
//   box       the node box, m
//   geometry  planar or axisymmetric
// Returns the step, m.
double tracer_base_step(const NodeBox& box, Geometry geometry);

// The window the tracers keep their lines in unless a range is typed: the
// node box (from the origin in axisymmetric geometry, from the ground plane
// in both) widened on every side
// by twice its larger side, so that it grows with the
// problem and holds the lines that close round the electrodes far out;
// never left of the axis (axisymmetric) nor below the ground plane.
// Planar x may be negative.
//
// Returns the window, m.
SearchWindow default_search_window(const ProblemModel& model);

// Returns the longest step of an adaptive tracer in a window (m): a
// hundredth of its diagonal.
double longest_tracer_step(const SearchWindow& window);
