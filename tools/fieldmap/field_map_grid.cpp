#include "tools/fieldmap/field_map_grid.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace {

// Margin around the nodes' extent, as a fraction of its larger side: enough
// to see the field fall off beyond the electrodes.
constexpr double margin_fraction = 0.2;
// Points along the longer side of a default grid: fine enough to resolve a
// gap of a few per cent of the window, cheap enough to take seconds.
constexpr int default_long_side_points = 121;
// Never fewer points than this along the shorter side.
constexpr int minimum_side_points = 11;
// A finer default grid stops at this many points along the longer side
// (a few hundred thousand points: seconds on all cores).
constexpr int finest_long_side_points = 401;
// Grid spacing per length of the elements at the highest stress: the
// slender part carrying it is then several cells across.
constexpr double cells_per_element = 3.0;

}  // namespace

MapWindow default_map_window(const ProblemModel& model) {
  const bool axisymmetric = model.geometry == Geometry::axisymmetric;
  // The ground plane (and, rotating about it, the axis) always belongs to the picture.
  double r_lo = axisymmetric ? 0.0 : double(model.node_r[0]);
  double r_hi = axisymmetric ? 0.0 : double(model.node_r[0]);
  double z_hi = 0.0;
  for (int n = 0; n <= model.last_node; ++n) {
    r_lo = std::min(r_lo, double(model.node_r[n]));
    r_hi = std::max(r_hi, double(model.node_r[n]));
    z_hi = std::max(z_hi, double(model.node_z[n]));
  }
  const double extent = std::max(r_hi - r_lo, z_hi);
  const double margin = extent > 0.0 ? margin_fraction * extent : 1.0;
  MapWindow w;
  w.r_min = axisymmetric ? 0.0 : r_lo - margin;
  w.r_max = r_hi + margin;
  w.z_min = 0.0;
  w.z_max = z_hi + margin;
  return w;
}

double element_length_at(const ProblemModel& model, int node) {
  if (node < 0 || node > model.last_node) return 0.0;
  const int b = boundary_of_node(model, node);
  if (b < 0) return 0.0;
  double shortest = 0.0;
  const auto offer = [&](int e) {
    if (e < boundary_first_node(model, b) || e > boundary_last_element(model, b)) return;
    const int end = element_end(model, e).node;
    const double length = std::hypot(model.node_r[end] - model.node_r[e], model.node_z[end] - model.node_z[e]);
    if (length > 0.0 && (shortest == 0.0 || length < shortest)) shortest = length;
  };
  offer(node);
  offer(node - 1);
  return shortest;
}

MapGrid default_map_grid(const MapWindow& window, double finest_spacing) {
  const double width = window.r_max - window.r_min;
  const double height = window.z_max - window.z_min;
  const double longer = std::max(width, height);
  double long_side_steps = double(default_long_side_points - 1);
  if (finest_spacing > 0.0)
    long_side_steps = std::clamp(longer / (cells_per_element * finest_spacing), long_side_steps,
                                 double(finest_long_side_points - 1));
  const auto side = [&](double length) {
    const double steps = long_side_steps * length / longer;
    return std::max(minimum_side_points, static_cast<int>(std::lround(steps)) + 1);
  };
  return MapGrid{window, side(width), side(height)};
}

double grid_coordinate(double lo, double hi, int i, int n) {
  assert(n >= 1 && i >= 0 && i < n);
  if (i == n - 1) return static_cast<double>(hi);
  return static_cast<double>(lo + (hi - lo) * double(i) / double(n - 1));
}
