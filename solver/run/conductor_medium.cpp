#include "solver/run/conductor_medium.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

struct Point {
  double r = 0.0;
  double z = 0.0;
};

// The probe stands off the element's chord by this fraction of its length,
// on the field side: far enough to tell the sides of an interface that ends
// on the conductor, near enough to stay in the medium that touches it.
constexpr double probe_offset = 1e-3;
// Interface elements whose distance from the probe agrees with the nearest
// within this fraction meet at the nearest point (a shared node); they must
// agree on the side.
constexpr double tie_fraction = 1e-9;

struct Nearest {
  double distance = std::numeric_limits<double>::infinity();
  double permittivity = 0.0;  // 0 while the ties disagree
};

// Side of a chord a->b that p lies on: side 1 (right of travel) is negative.
double side_of(Point a, Point b, Point p) { return (b.r - a.r) * (p.z - a.z) - (b.z - a.z) * (p.r - a.r); }

double segment_distance(Point a, Point b, Point p) {
  const double dr = b.r - a.r, dz = b.z - a.z;
  const double len2 = dr * dr + dz * dz;
  double t = len2 > 0.0 ? ((p.r - a.r) * dr + (p.z - a.z) * dz) / len2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.r - (a.r + t * dr), p.z - (a.z + t * dz));
}

Point node_point(const ProblemModel& m, int n) { return {m.node_r[n], m.node_z[n]}; }

// Permittivity at p from the nearest interface element and the side of it
// that p is on; 0 when two elements through the nearest point disagree or p
// lies on an interface.
double permittivity_at(const ProblemModel& m, Point p, double scale) {
  Nearest best;
  bool any_interface = false;
  for (int b = 0; b <= m.last_boundary; ++b) {
    if (m.boundary_type[b] != 2) continue;
    any_interface = true;
    for (int e = m.boundary_node_range[3 * b]; e <= m.boundary_node_range[3 * b + 1]; ++e) {
      const Point a = node_point(m, e), c = node_point(m, element_end(m, e).node);
      const double d = segment_distance(a, c, p);
      const double side = side_of(a, c, p);
      const double eps = side < 0.0 ? m.permittivity1[b] : m.permittivity2[b];
      if (d < best.distance * (1.0 - tie_fraction)) {
        best = {d, side == 0.0 ? 0.0 : eps};
      } else if (d <= best.distance * (1.0 + tie_fraction) && eps != best.permittivity) {
        best.permittivity = 0.0;
      }
    }
  }
  if (!any_interface) return 1.0;
  if (best.distance < probe_offset * scale * 1e-3) return 0.0;
  return best.permittivity;
}

}  // namespace

std::vector<double> conductor_element_permittivity(const ProblemModel& m, int b) {
  std::vector<double> eps;
  for (int e = m.boundary_node_range[3 * b]; e <= m.boundary_node_range[3 * b + 1]; ++e) {
    const Point a = node_point(m, e), c = node_point(m, element_end(m, e).node);
    const double dr = c.r - a.r, dz = c.z - a.z;
    const double len = std::hypot(dr, dz);
    if (len == 0.0) {
      eps.push_back(0.0);
      continue;
    }
    // Right-hand normal of the direction of travel: the field side.
    const Point probe{0.5 * (a.r + c.r) + probe_offset * dz, 0.5 * (a.z + c.z) - probe_offset * dr};
    eps.push_back(permittivity_at(m, probe, len));
  }
  return eps;
}
