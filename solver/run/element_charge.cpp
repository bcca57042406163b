#include "solver/run/element_charge.h"

#include <cassert>
#include <cmath>

#include "solver/base/physical_constants.h"

namespace {

// A straight element whose direction angle is this close to 0 or pi/2 runs
// along r or along z; its parameter is then the coordinate itself.
constexpr double axis_angle_tolerance = axis_parallel_angle;
// An arc end this close to 0 or 2 pi is taken to be at the seam of the angle.
constexpr double seam_tolerance = 0.00001;

struct Interval {
  double t1 = 0.0;
  double t2 = 0.0;
};

// Unwraps the angle interval of an arc that crosses or touches the 0 / 2 pi
// seam so that t1 to t2 runs over the arc itself.
Interval unwrap_arc(Interval in) {
  double t2 = in.t2;
  const double t1 = in.t1;
  if (t1 < 2.0 * pi && t1 >= 1.5 * pi && t2 < t1 && t2 >= 0.0 && t2 < pi / 2.0) t2 += 2.0 * pi;
  if (t1 < pi / 2.0 && std::fabs(t2 - 2.0 * pi) < seam_tolerance) t2 = 0.0;
  if (t1 > 1.5 * pi && std::fabs(t2) < seam_tolerance) t2 = 2.0 * pi;
  return {in.t1, static_cast<double>(t2)};
}

struct RadiusAndLength {
  double r = 0.0;  // m, radius of the point (planar: x)
  double j = 1.0;  // |ds/dt|
};

RadiusAndLength point_on_element(const ProblemModel& m, int e, double t, double t1) {
  if (m.element_type[e] == ElementKind::arc) {
    const double a_sin = double(m.element_a[e]) * std::sin(t);
    const double b_cos = double(m.element_b[e]) * std::cos(t);
    return {m.element_rc[e] + m.element_a[e] * std::cos(t), std::sqrt(a_sin * a_sin + b_cos * b_cos)};
  }
  const double angle = m.element_angle[e];
  if (std::fabs(angle) < axis_angle_tolerance) return {t, 1.0};
  if (std::fabs(angle - pi / 2.0) < axis_angle_tolerance) return {m.node_r[e], 1.0};
  const double tan_angle = std::tan(angle);
  return {(t - t1) / tan_angle + m.node_r[e], std::sqrt(1.0 / (tan_angle * tan_angle) + 1.0)};
}

}  // namespace

Complex element_charge(const ProblemModel& m, std::span<const Complex> density, const ConstantTables& tables,
                       int e) {
  assert(e >= 0 && e <= m.last_node);
  const ElementEnd end = element_end(m, e);
  assert(std::size_t(e) < density.size() && std::size_t(end.node) < density.size());
  Interval span{m.node_param[e], end.param};
  if (m.element_type[e] == ElementKind::arc) span = unwrap_arc(span);
  const double t1 = span.t1, t2 = span.t2;
  if (t1 == t2) return Complex{};  // an element of no extent carries no charge
  const double h = static_cast<double>((double(t2) - double(t1)) / 2.0);
  const double mid = static_cast<double>((double(t2) + double(t1)) / 2.0);
  const bool axisymmetric = m.geometry == Geometry::axisymmetric;

  Complex sum{};
  for (int k = 0; k < gauss_point_count; ++k) {
    const double t = static_cast<double>(double(h) * double(tables.gauss_abscissas[k]) + double(mid));
    // Each node's density weighted by the parameter distance from the other
    // end; the division by t2 - t1 at the end makes it the linear profile.
    const Complex d = complex_add(complex_scale(density[e], double(t2) - double(t)),
                                  complex_scale(density[end.node], double(t) - double(t1)));
    RadiusAndLength p = point_on_element(m, e, t, t1);
    if (p.r < 0.0) p.r = 0.0;
    const double ring = axisymmetric ? p.r : 1.0;
    sum = complex_add(sum, complex_scale(complex_scale(complex_scale(d, ring), p.j), double(tables.gauss_weights[k])));
  }
  // The measure of the element is |dt|: an element described towards
  // smaller parameter values carries the same charge as one described the
  // other way.
  Complex q = complex_scale(sum, std::fabs(double(h)));
  if (axisymmetric) q = complex_scale(q, 2.0 * pi);
  return complex_div_real(q, double(t2) - double(t1));
}
