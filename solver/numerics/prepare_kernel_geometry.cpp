#include "solver/numerics/prepare_kernel_geometry.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "solver/base/physical_constants.h"

namespace {

// Directions within this of 0 or pi/2 are integrated along r or z and keep
// their angle.
constexpr double axis_direction_tolerance = axis_parallel_angle;

}  // namespace

// A junction element's stored angle is the one its segment was described
// with (for example 135 degrees); the kernels integrate an angled element
// over z with r following through 1/tan, which only needs the tangent.
// Taking the angle from the element's own end points keeps that tangent and
// brings the value into (-pi/2, pi/2), where the tests against 0 and pi/2
// see it.
void prepare_kernel_geometry(ProblemModel& m) {
  [[maybe_unused]] const std::size_t nodes = std::size_t(m.last_node + 1);
  assert(nodes <= m.node_r.size() && nodes <= m.node_z.size() && nodes <= m.element_type.size() &&
         nodes <= m.element_angle.size());
  if (m.geometry == Geometry::axisymmetric)
    for (int n = 0; n <= m.last_node; ++n)
      if (m.node_r[n] < 0.0) m.node_r[n] = 0.0;
  for (int b = 0; b <= m.last_boundary && b < static_cast<int>(m.junction_element.size()); ++b) {
    const auto& elements = m.junction_element[b];
    const int last = junction_count(m, b) - 1;
    for (int j = 0; j <= last; ++j) {
      const int s = elements[j];
      if (s < 0 || s > m.last_node) continue;
      switch (m.element_type[s]) {
        case ElementKind::straight: break;
        case ElementKind::arc: continue;  // its parameter is the ellipse angle
      }
      const double alpha = m.element_angle[s];
      if (std::fabs(alpha) <= axis_direction_tolerance || std::fabs(alpha - pi / 2.0) <= axis_direction_tolerance)
        continue;
      const int e = element_end(m, s).node;
      const double dz = double(m.node_z[e]) - double(m.node_z[s]);
      const double dr = double(m.node_r[e]) - double(m.node_r[s]);
      m.element_angle[s] = static_cast<double>(std::atan(dz / dr));
    }
  }
}
