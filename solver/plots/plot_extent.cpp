#include "solver/plots/plot_extent.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace {

// An extent at or below this (m) counts as none: the box is flat that way.
constexpr double flat_extent = 1e-5;
// Span taken when the box is flat both ways (m).
constexpr double no_extent_span = 1e6;
// The tracers take a hundredth of the span per step ...
constexpr double steps_per_span = 100.0;
// ... and five times finer steps in planar geometry.
constexpr double planar_refinement = 5.0;
// The default window reaches this many times the box's larger side beyond it.
constexpr double window_margin_sides = 2.0;
// Steps of the longest length along the window's diagonal.
constexpr double longest_steps_per_diagonal = 100.0;

void widen(NodeBox& box, double r, double z) {
  box.rmin = std::min(box.rmin, r);
  box.rmax = std::max(box.rmax, r);
  box.zmin = std::min(box.zmin, z);
  box.zmax = std::max(box.zmax, z);
}

}  // namespace

NodeBox node_bounding_box(const ProblemModel& model, bool start_at_origin) {
  NodeBox box;
  if (!start_at_origin && !model.node_r.empty()) box = NodeBox{model.node_r[0], model.node_r[0], model.node_z[0], model.node_z[0]};
  for (int b = 0; b <= model.last_boundary; ++b) {
    const NodeBox one = boundary_node_box(model, b);
    widen(box, one.rmin, one.zmin);
    widen(box, one.rmax, one.zmax);
  }
  return box;
}

NodeBox boundary_node_box(const ProblemModel& model, int b) {
  assert(b >= 0 && b <= model.last_boundary);
  const int first = boundary_first_node(model, b);
  const int last = boundary_last_node(model, b);
  NodeBox box{model.node_r[first], model.node_r[first], model.node_z[first], model.node_z[first]};
  for (int n = first; n <= last; ++n) widen(box, model.node_r[n], model.node_z[n]);
  return box;
}

double tracer_base_step(const NodeBox& box, Geometry geometry) {
  double span = no_extent_span;
  const double z_extent = double(box.zmax) - double(box.zmin);
  const double r_extent = double(box.rmax) - double(box.rmin);
  if (std::fabs(z_extent) > flat_extent) span = z_extent;
  if (r_extent < span && std::fabs(r_extent) > flat_extent) span = r_extent;
  double step = static_cast<double>(span / steps_per_span);
  if (geometry != Geometry::axisymmetric) step = static_cast<double>(double(step) / planar_refinement);
  return step;
}

SearchWindow default_search_window(const ProblemModel& model) {
  const bool axisymmetric = model.geometry == Geometry::axisymmetric;
  // The ground plane belongs to every problem: the box reaches down to it.
  NodeBox box = node_bounding_box(model, axisymmetric);
  box.zmin = std::min(box.zmin, 0.0);
  double side = std::max(box.rmax - box.rmin, box.zmax - box.zmin);
  if (!(side > flat_extent)) side = std::max({std::fabs(box.rmax), std::fabs(box.zmax), 1.0});
  const double margin = window_margin_sides * side;
  SearchWindow w{box.rmin - margin, box.rmax + margin, box.zmin - margin, box.zmax + margin};
  if (axisymmetric) w.x_lo = std::max(w.x_lo, 0.0);
  w.y_lo = std::max(w.y_lo, 0.0);
  return w;
}

double longest_tracer_step(const SearchWindow& window) {
  return std::hypot(window.x_hi - window.x_lo, window.y_hi - window.y_lo) / longest_steps_per_diagonal;
}
