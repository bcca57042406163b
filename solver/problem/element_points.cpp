/*
 * Maps a fraction of an element's parameter range to a point on its curve, and builds chains by
 * sampling that mapping at even parameter steps.
 */
#include "solver/problem/element_points.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "solver/problem/element_geometry.h"

RegionPoint point_along_element(const ProblemModel& m, int e, double fraction) {
  const std::size_t i = std::size_t(e);
  const int end = element_end(m, e).node;
  // Fractions outside 0 to 1 clamp to the stored node coordinates.
  if (fraction <= 0.0) return {m.node_r[i], m.node_z[i]};
  if (fraction >= 1.0) return {m.node_r[std::size_t(end)], m.node_z[std::size_t(end)]};
  const ParameterRange range = element_range(m, e);
  // Also holds where t1 < t0: from 2 to 1, fraction 0.25 gives 1.75.
  const ElementPoint p = element_point(m, e, range.t0 + fraction * (range.t1 - range.t0));
  return {p.r, p.z};
}

bool is_curved(ElementKind kind) {
  switch (kind) {
    case ElementKind::straight: return false;
    case ElementKind::arc: return true;
  }
  return true;
}

std::vector<RegionPoint> element_chain(const ProblemModel& m, int e, int pieces) {
  // At least 1, so k / count never divides by zero.
  const int count = is_curved(m.element_type[std::size_t(e)]) ? std::max(pieces, 1) : 1;
  std::vector<RegionPoint> chain;
  // The last k gives exactly 1.0, hence the end node itself.
  for (int k = 0; k <= count; ++k) chain.push_back(point_along_element(m, e, double(k) / count));
  return chain;
}

std::string point_text(RegionPoint p) {
  // Rounding leaves 1e-17 where a point is on the axis.
  const auto shown = [](double v) { return std::fabs(v) < 1e-12 ? 0.0 : v; };
  char text[80];
  std::snprintf(text, sizeof text, "(%.6g, %.6g)", shown(p.r), shown(p.z));
  return text;
}
