#include "solver/problem/geometric_measures.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "solver/base/physical_constants.h"
#include "solver/problem/element_geometry.h"

namespace {


// A node closer than this fraction of the semi-axes to an axis of its
// ellipse lies on that axis.
constexpr double axis_snap = 1e-6;
// A vector whose one component is below this fraction of the other lies
// along the axis of the other: only rounding tilts it.
constexpr double direction_snap = axis_parallel_angle;
// An element direction within this of 0 or pi/2 is parallel or perpendicular
// to the r axis (kinds 1 and 2, whose angle does not show the direction of
// travel); any other angle is the direction of travel of an angled line.
constexpr double normal_axis_tolerance = axis_parallel_angle;
}  // namespace

double direction_angle(double x1, double y1, double x2, double y2) {
  const double dx = static_cast<double>(double(x1) - double(x2));
  const double dy = static_cast<double>(double(y1) - double(y2));
  double h = dx == 0.0 ? pi / 2.0 : std::atan(std::fabs(double(dy) / double(dx)));
  if (dx > 0.0 && dy < 0.0) h = 2.0 * pi - h;
  if (dx < 0.0 && dy > 0.0) h = pi - h;
  if (dx < 0.0 && dy < 0.0) h = pi + h;
  // Snapped by the ratio of the components, so that a vector's direction
  // does not depend on the unit of length.
  if (std::fabs(dy) < direction_snap * std::fabs(dx) && dx > 0.0) h = 0.0;
  if (std::fabs(dy) < direction_snap * std::fabs(dx) && dx < 0.0) h = pi;
  if (std::fabs(dx) < direction_snap * std::fabs(dy) && dy > 0.0) h = pi / 2.0;
  if (std::fabs(dx) < direction_snap * std::fabs(dy) && dy < 0.0) h = 1.5 * pi;
  return static_cast<double>(h);
}

double line_distance(double x1, double x2, double xp, double y1, double y2, double yp) {
  const double a = y1 - y2;
  const double b = x2 - x1;
  const double c = (x1 - x2) * y1 - (y1 - y2) * x1;
  return std::fabs(a * xp + b * yp + c) / std::sqrt(a * a + b * b);
}

LineDistance point_line_distance(double x1, double x2, double xp, double y1, double y2, double yp) {
  LineDistance result;
  result.distance = line_distance(x1, x2, xp, y1, y2, yp);
  const double t1 = direction_angle(x1, y1, xp, yp);
  const double t2 = direction_angle(x2, y2, xp, yp);
  double angle = std::fabs(t1 - t2);
  if (angle > pi) angle = 2.0 * pi - angle;
  result.angle = angle;
  return result;
}

double same_place_reach(int i, const ProblemModel& m) {
  const int b = boundary_of_node(m, i);
  if (b < 0) return 0.0;
  const int first = boundary_first_node(m, b), last_element = boundary_last_element(m, b);
  const bool closed = boundary_is_closed(m, b);
  double shortest = -1.0;
  const auto consider = [&](int e) {
    const double length = element_length(e, m);
    if (shortest < 0.0 || length < shortest) shortest = length;
  };
  if (i <= last_element) consider(i);
  if (i > first) consider(i - 1);
  else if (closed) consider(last_element);
  return same_place_fraction * std::max(shortest, 0.0);
}

bool same_place(int i, int j, const ProblemModel& m) {
  const double d = std::hypot(m.node_r[std::size_t(i)] - m.node_r[std::size_t(j)],
                              m.node_z[std::size_t(i)] - m.node_z[std::size_t(j)]);
  // The second reach is computed only where the first does not decide.
  return d <= same_place_reach(i, m) || d <= same_place_reach(j, m);
}

double node_normal_angle(int i, const ProblemModel& m) {
  assert(i >= 0 && std::size_t(i) < m.node_param.size());
  bool last_node_of_boundary = false;
  for (int b = 0; b <= m.last_boundary; ++b)
    if (boundary_last_node(m, b) == i) last_node_of_boundary = true;
  // The node after is read unless the node ends its boundary.
  assert(last_node_of_boundary || std::size_t(i) + 1 < m.node_param.size());
  // The element along which the travel direction is read: the one ending at
  // a boundary's last node, otherwise the one starting at the node.
  // The direction of travel of that element.
  const ParameterRange range = element_range(m, last_node_of_boundary && i > 0 ? i - 1 : i);
  const bool decreasing = range.t1 < range.t0;

  double n = 0.0;
  bool angled_line = false;
  switch (m.element_type[i]) {
    case ElementKind::straight: {
    const double alpha = m.element_angle[i];
    if (std::fabs(alpha) < normal_axis_tolerance) {
      n = 1.5 * pi;
    } else if (std::fabs(alpha - pi / 2.0) < normal_axis_tolerance) {
      n = 0.0;
    } else {
      // The angle of an angled line is its direction of travel already.
      angled_line = true;
      const double beta = alpha < 0.0 ? alpha + 2.0 * pi : alpha;
      n = beta - pi / 2.0;
    }
    break;
    }
    case ElementKind::arc: {
    const double dr = double(m.node_r[i]) - m.element_rc[i];
    const double dz = double(m.node_z[i]) - m.element_zc[i];
    const double a = m.element_a[i];
    const double b = m.element_b[i];
    // On an axis of the ellipse within the resolution of its size.
    const double snap = axis_snap * std::max(a, b);
    if (std::fabs(dz) < snap) {
      if (dr > 0.0) n = 0.0;
      if (dr < 0.0) n = pi;
    } else if (std::fabs(dr) < snap) {
      n = dz > 0.0 ? pi / 2.0 : -pi / 2.0;
    } else {
      // Outward normal of the ellipse: the gradient of (r/a)^2 + (z/b)^2.
      const double p = std::atan(std::fabs(b * b * dr / (a * a * dz)));
      if (dr > 0.0 && dz > 0.0) n = pi / 2.0 - p;
      if (dr > 0.0 && dz < 0.0) n = p - pi / 2.0;
      if (dr < 0.0 && dz > 0.0) n = pi / 2.0 + p;
      if (dr < 0.0 && dz < 0.0) n = -p - pi / 2.0;
    }
    break;
    }
  }
  if (decreasing && !angled_line) n += pi;
  if (n > 2.0 * pi) n -= 2.0 * pi;
  return static_cast<double>(n);
}

SurfaceMeasures element_surface_measures(int i, [[maybe_unused]] int e, const ProblemModel& m,
                                         std::span<const double> gauss_weights,
                                         std::span<const double> gauss_abscissas) {
  assert(i >= 0 && std::size_t(i) < m.node_param.size() && e >= 0 && std::size_t(e) < m.node_param.size());
  assert(e == element_end(m, i).node);
  const ElementShape shape = element_shape(m, i);
  const double g = shape.t0, f = shape.t1;

  const double h = (double(f) - g) / 2.0;
  const double mid = (double(f) + g) / 2.0;
  double s1 = 0.0;
  double s2 = 0.0;
  for (std::size_t k = 0; k < gauss_weights.size() && k < gauss_abscissas.size(); ++k) {
    const double t = h * gauss_abscissas[k] + mid;
    const double r = shape_point(shape, t).r;
    const double jacobian = shape_speed(shape, t);  // |ds/dt|
    const double w = gauss_weights[k];
    if (m.geometry == Geometry::axisymmetric) {
      s1 += w * r * jacobian;
      s2 += w * jacobian / r;
    } else {
      s1 += w * jacobian;
      s2 += w * jacobian;
    }
  }
  SurfaceMeasures result;
  if (m.geometry == Geometry::axisymmetric) {
    result.half_area = static_cast<double>(std::fabs(pi * h * s1));
    result.resistance_factor = static_cast<double>(std::fabs(h * s2 / (2.0 * pi)));
  } else {
    result.half_area = static_cast<double>(std::fabs(h * s1 / 2.0));
    result.resistance_factor = static_cast<double>(std::fabs(h * s2));
  }
  return result;
}
