#include "solver/numerics/near_element_mode.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>

#include "solver/base/physical_constants.h"
#include "solver/numerics/coefficient_kernels.h"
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

}  // namespace

int near_element_mode(const ProblemModel& m, int j, int p, int q, int mode) {
  assert(nodes_within(m, j, p, q));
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
