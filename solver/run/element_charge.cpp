#include "solver/run/element_charge.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "solver/base/physical_constants.h"
#include "solver/problem/element_geometry.h"


Complex element_charge(const ProblemModel& m, std::span<const Complex> density, const ConstantTables& tables,
                       int e) {
  assert(e >= 0 && e <= m.last_node);
  const ElementEnd end = element_end(m, e);
  assert(std::size_t(e) < density.size() && std::size_t(end.node) < density.size());
  const ElementShape shape = element_shape(m, e);
  const double t1 = shape.t0, t2 = shape.t1;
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
    // Nothing lies left of the axis of rotation.
    const double r = std::max(shape_point(shape, t).r, 0.0);
    const double ring = axisymmetric ? r : 1.0;
    sum = complex_add(sum, complex_scale(complex_scale(complex_scale(d, ring), shape_speed(shape, t)),
                                         double(tables.gauss_weights[k])));
  }
  // The measure of the element is |dt|: an element described towards
  // smaller parameter values carries the same charge as one described the
  // other way.
  Complex q = complex_scale(sum, std::fabs(double(h)));
  if (axisymmetric) q = complex_scale(q, 2.0 * pi);
  return complex_div_real(q, double(t2) - double(t1));
}
