// The region in which the equipotential tracer looks for start points and
// keeps its lines.
#pragma once

struct SearchWindow {
  float x_lo = 0.0f;  // m, r (planar x) limits
  float x_hi = 0.0f;
  float y_lo = 0.0f;  // m, z (planar y) limits
  float y_hi = 0.0f;
};

// Closed test: the limits belong to the window.
inline bool inside_window(const SearchWindow& w, float r, float z) {
  return w.x_lo <= r && r <= w.x_hi && w.y_lo <= z && z <= w.y_hi;
}
