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

// The window that shows the whole arrangement: the extent of every node
// (nodes 0 to last_node), widened by a margin, z from the ground plane z = 0
// and, in axisymmetric geometry, r from the axis r = 0.
MapWindow default_map_window(const ProblemModel& model);

// Length of the shorter of the two elements that meet at node (m), 0 if it
// has none.
double element_length_at(const ProblemModel& model, int node);

// Points per side for equal spacing along r and z: the longer side of the
// window gets the default count, or more (up to a limit) where that is
// needed for a spacing of finest_spacing (m; 0: no such wish), the shorter
// side proportionally fewer.
MapGrid default_map_grid(const MapWindow& window, double finest_spacing = 0.0);

// Coordinate of point i of n over [lo, hi], m, rounded to double as the
// evaluation receives it: lo + (hi - lo) i / (n - 1), the last point exactly hi.
double grid_coordinate(double lo, double hi, int i, int n);
