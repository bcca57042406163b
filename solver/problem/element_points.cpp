#include "solver/problem/element_points.h"

#include <cmath>
#include <cstdio>

#include "solver/base/physical_constants.h"

namespace {

// The end parameter of an arc element in its own segment's terms. Only the
// closing element of a closed one-segment contour ends at a node whose
// parameter is its first one, a whole number of turns away: it is taken the
// turn that continues the element before it.
double arc_end_param(const ProblemModel& m, int b, int e) {
  const ElementEnd end = element_end(m, e);
  const int first = boundary_first_node(m, b);
  const bool closing = boundary_is_closed(m, b) && e == boundary_last_element(m, b);
  if (!closing || junction_count(m, b) > 0 || e == first) return end.param;
  const double expected = 2.0 * m.node_param[std::size_t(e)] - m.node_param[std::size_t(e - 1)];
  return end.param + 2.0 * pi * std::round((expected - end.param) / (2.0 * pi));
}

}  // namespace

RegionPoint element_point(const ProblemModel& m, int b, int e, double fraction) {
  const std::size_t i = std::size_t(e);
  const int end = element_end(m, e).node;
  if (fraction <= 0.0) return {m.node_r[i], m.node_z[i]};
  if (fraction >= 1.0) return {m.node_r[std::size_t(end)], m.node_z[std::size_t(end)]};
  if (m.element_type[i] == ElementKind::arc) {
    const double t = m.node_param[i] + fraction * (arc_end_param(m, b, e) - m.node_param[i]);
    return {m.element_rc[i] + m.element_a[i] * std::cos(t), m.element_zc[i] + m.element_b[i] * std::sin(t)};
  }
  return {m.node_r[i] + fraction * (m.node_r[std::size_t(end)] - m.node_r[i]),
          m.node_z[i] + fraction * (m.node_z[std::size_t(end)] - m.node_z[i])};
}

std::vector<RegionPoint> element_chain(const ProblemModel& m, int b, int e, int pieces) {
  const int count = m.element_type[std::size_t(e)] == ElementKind::arc ? std::max(pieces, 1) : 1;
  std::vector<RegionPoint> chain;
  for (int k = 0; k <= count; ++k) chain.push_back(element_point(m, b, e, double(k) / count));
  return chain;
}

std::string point_text(RegionPoint p) {
  // Rounding leaves 1e-17 where a point is on the axis.
  const auto shown = [](double v) { return std::fabs(v) < 1e-12 ? 0.0 : v; };
  char text[80];
  std::snprintf(text, sizeof text, "(%.6g, %.6g)", shown(p.r), shown(p.z));
  return text;
}
