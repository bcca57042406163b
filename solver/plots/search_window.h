// The region in which the equipotential tracer looks for start points and
// keeps its lines.
#pragma once

struct SearchWindow {
  double x_lo = 0.0;  // m, r (planar x) limits
  double x_hi = 0.0;
  double y_lo = 0.0;  // m, z (planar y) limits
  double y_hi = 0.0;
};

// Returns true when (r, z) (m) lies in the window; the limits belong to it.
inline bool inside_window(const SearchWindow& w, double r, double z) {
  return w.x_lo <= r && r <= w.x_hi && w.y_lo <= z && z <= w.y_hi;
}
