// The window and the grid of points of a field map.
#pragma once

#include "solver/problem/problem_model.h"

// A rectangle of the r-z (planar: x-y) half-plane, m.
struct MapWindow {
  double r_min = 0.0;
  double r_max = 0.0;
  double z_min = 0.0;
  double z_max = 0.0;
};

// nr x nz equally spaced points over the window, both edges included.
struct MapGrid {
  MapWindow window;
  int nr = 0;  // points along r (planar x), at least 2
  int nz = 0;  // points along z (planar y), at least 2
};

// The window that shows the whole arrangement.
//
// Inputs:
//   model  the discretized model (nodes 0 to last_node)
// Returns the extent of every node widened by a fifth of its larger side
// (1 m for an arrangement of no extent), z from the ground plane z = 0 and,
// in axisymmetric geometry, r from the axis r = 0; m.
MapWindow default_map_window(const ProblemModel& model);

// The chord length of the shorter of the two elements that meet at a node.
//
// Inputs:
//   model  the discretized model
//   node   node index, 0-based (any value is accepted)
// Returns the length, m; 0 for a node outside 0..last_node or of no
// boundary, or with no element of any length.
double element_length_at(const ProblemModel& model, int node);

// Points per side for equal spacing along r and z: the longer side of the
// window gets the default count (121), or more (up to 401) where that is
// needed for three cells across finest_spacing, the shorter side
// proportionally fewer (at least 11).
//
// Inputs:
//   window          the window, m
//   finest_spacing  m, the element length to resolve; 0: no such wish
// Returns the grid over the window.
MapGrid default_map_grid(const MapWindow& window, double finest_spacing = 0.0);

// Coordinate of a grid point, rounded to double as the evaluation receives
// it.
//
// Inputs:
//   lo, hi  the side's limits, m
//   i       the point, 0-based, below n
//   n       points on the side
// Returns lo + (hi - lo) i / (n - 1), m; the last point exactly hi.
double grid_coordinate(double lo, double hi, int i, int n);
