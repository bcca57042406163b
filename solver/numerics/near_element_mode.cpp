#include "solver/numerics/near_element_mode.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>

#include "solver/base/physical_constants.h"
#include "solver/numerics/coefficient_kernels.h"
#include "solver/problem/element_geometry.h"
#include "solver/problem/geometric_measures.h"

namespace {

// Closer than this share of the element length: 30 sub-intervals.
constexpr double medium_distance_share = 0.1;
// Closer than this share: 150 sub-intervals.
constexpr double fine_distance_share = 0.01;
// An angle this much beyond a right angle puts the foot of the
// perpendicular outside the element.
constexpr double right_angle_margin = 1e-6;

// Whether nodes j, p and q index the node arrays (the asserts' test).
[[maybe_unused]] bool nodes_within(const ProblemModel& m, int j, int p, int q) {
  const std::size_t nodes = std::min(m.node_r.size(), m.node_z.size());
  return j >= 0 && p >= 0 && q >= 0 && std::size_t(j) < nodes && std::size_t(p) < nodes && std::size_t(q) < nodes;
}

// At least the element's length (m), at the cost of a few operations: the
// chord of a straight element, the largest semi-axis times the sweep of an
// arc (|ds/dt| never exceeds it), a little on the high side so that rounding
// never puts it below the length.
constexpr double bound_margin = 1.0 + 1e-12;
double length_bound(const ProblemModel& m, int p) {
  const ElementShape shape = element_shape(m, p);
  switch (shape.kind) {
    case ElementKind::straight: return element_length(p, m);
    case ElementKind::arc: return bound_margin * std::max(shape.a, shape.b) * std::fabs(shape.t1 - shape.t0);
  }
  return 0.0;
}

}  // namespace

int near_element_mode(const ProblemModel& m, int j, int p, int q, int mode) {
  assert(nodes_within(m, j, p, q));
  // Most elements lie far from the node: the exact length (a quadrature on
  // an ellipse) is formed only for those within reach of the bound.
  const double d = line_distance(m.node_r[p], m.node_r[q], m.node_r[j], m.node_z[p], m.node_z[q], m.node_z[j]);
  if (!(medium_distance_share * length_bound(m, p) > d)) return mode;
  return near_element_mode(m, j, p, q, mode, element_length(p, m));
}

int near_element_mode(const ProblemModel& m, int j, int p, int q, int mode, double length) {
  assert(nodes_within(m, j, p, q));
  const double rj = m.node_r[j], zj = m.node_z[j];
  const double rp = m.node_r[p], zp = m.node_z[p];
  const double rq = m.node_r[q], zq = m.node_z[q];
  const double d = line_distance(rp, rq, rj, zp, zq, zj);
  if (!(medium_distance_share * length > d)) return mode;
  const double angle_at_q = point_line_distance(rp, rj, rq, zp, zj, zq).angle;
  const double angle_at_p = point_line_distance(rq, rj, rp, zq, zj, zp).angle;
  if (angle_at_q - pi / 2.0 >= right_angle_margin || angle_at_p - pi / 2.0 >= right_angle_margin) return mode;
  return d < fine_distance_share * length ? integration_mode_fine : integration_mode_medium;
}
