#include "solver/run/conductor_medium.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <utility>

#include "solver/base/physical_constants.h"

namespace {

struct Point {
  double r = 0.0;
  double z = 0.0;
};

struct Chord {
  Point a, b;
  int boundary = 0;
};

// The probe stands off the element's chord by this fraction of its length,
// on the field side: far enough to tell the sides of an interface that ends
// on the conductor, near enough to stay in the medium that touches it.
constexpr double probe_offset = 1e-3;
// A far point, this many extents of the arrangement away, lies in the
// unbounded medium.
constexpr double far_away = 1e3;
// Interface elements tried, nearest first, for one that a probe sees.
constexpr std::size_t nearest_tried = 16;

// Side of chord a->b that p lies on: side 1 (right of travel) is negative.
double side_of(Point a, Point b, Point p) { return (b.r - a.r) * (p.z - a.z) - (b.z - a.z) * (p.r - a.r); }

Point nearest_on(const Chord& c, Point p) {
  const double dr = c.b.r - c.a.r, dz = c.b.z - c.a.z;
  const double len2 = dr * dr + dz * dz;
  const double t = len2 > 0.0 ? std::clamp(((p.r - c.a.r) * dr + (p.z - c.a.z) * dz) / len2, 0.0, 1.0) : 0.0;
  return {c.a.r + t * dr, c.a.z + t * dz};
}

// Segments p-q and a-b cross at a point inside both (touching does not count).
bool crosses(Point p, Point q, Point a, Point b) {
  const double d1 = side_of(a, b, p), d2 = side_of(a, b, q);
  const double d3 = side_of(p, q, a), d4 = side_of(p, q, b);
  return ((d1 > 0.0 && d2 < 0.0) || (d1 < 0.0 && d2 > 0.0)) && ((d3 > 0.0 && d4 < 0.0) || (d3 < 0.0 && d4 > 0.0));
}

bool blocked(Point p, Point q, const std::vector<Chord>& walls) {
  for (const Chord& w : walls)
    if (crosses(p, q, w.a, w.b)) return true;
  return false;
}

struct Chords {
  std::vector<Chord> interfaces, conductors;
  double extent = 0.0;
};

Chords chords_of(const ProblemModel& m) {
  Chords c;
  for (int b = 0; b <= m.last_boundary; ++b)
    for (int e = boundary_first_node(m, b); e <= boundary_last_element(m, b); ++e) {
      const int end = element_end(m, e).node;
      const Chord chord{{m.node_r[e], m.node_z[e]}, {m.node_r[end], m.node_z[end]}, b};
      (m.boundary_type[b] == BoundaryKind::interface ? c.interfaces : c.conductors).push_back(chord);
      c.extent = std::max({c.extent, std::fabs(chord.a.r), std::fabs(chord.a.z)});
    }
  return c;
}

// Permittivity at p from the nearest interface point that p sees without a
// conductor in between, by the side of that interface p is on; 0 when p
// sees no interface, or lies on one.
double permittivity_seen(const ProblemModel& m, const Chords& c, Point p) {
  std::vector<std::pair<double, const Chord*>> order;
  for (const Chord& i : c.interfaces) {
    const Point q = nearest_on(i, p);
    order.push_back({std::hypot(q.r - p.r, q.z - p.z), &i});
  }
  std::sort(order.begin(), order.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  // Only the nearest few are tried: behind metal the rest would cost the
  // square of the problem per element, and a probe that sees none of them
  // is left to the rays that look for the unbounded medium.
  const std::size_t tried = std::min(order.size(), nearest_tried);
  for (std::size_t k = 0; k < tried; ++k) {
    const double distance = order[k].first;
    const Chord* chord = order[k].second;
    const Point q = nearest_on(*chord, p);
    if (blocked(p, q, c.conductors)) continue;
    // Elements through the same nearest point (a shared node) must agree.
    double eps = 0.0;
    for (const auto& [d2, other] : order) {
      if (d2 > distance * (1.0 + 1e-9) + 1e-300) break;
      const double side = side_of(other->a, other->b, p);
      if (side == 0.0) return 0.0;
      const double e = side < 0.0 ? m.permittivity1[other->boundary] : m.permittivity2[other->boundary];
      if (eps != 0.0 && e != eps) return 0.0;
      eps = e;
    }
    return eps;
  }
  return 0.0;
}

// The medium that reaches to infinity: seen from a far point.
double unbounded_medium(const ProblemModel& m, const Chords& c) {
  if (c.interfaces.empty()) return 1.0;
  const double far = far_away * std::max(c.extent, 1.0);
  return permittivity_seen(m, c, {far, far});
}

// Directions of the rays that look for a way out of the arrangement.
constexpr int ray_count = 16;

// True when some ray from p reaches far away without meeting a conductor
// or an interface, keeping above the ground plane (and, axisymmetric, on
// the positive side of the axis): p is then in the unbounded medium.
bool sees_out(Point p, const Chords& c, bool axisymmetric) {
  const double far = far_away * std::max(c.extent, 1.0);
  const double fan = axisymmetric ? pi / 2.0 : pi;
  for (int k = 0; k <= ray_count; ++k) {
    const double angle = fan * double(k) / double(ray_count);
    const Point q{p.r + far * std::cos(angle), p.z + far * std::sin(angle)};
    if (!blocked(p, q, c.conductors) && !blocked(p, q, c.interfaces)) return true;
  }
  return false;
}

}  // namespace

std::vector<double> conductor_element_permittivity(const ProblemModel& m, int b) {
  assert(b >= 0 && b <= m.last_boundary);
  const Chords c = chords_of(m);
  const double outside = unbounded_medium(m, c);
  std::vector<double> eps;
  for (int e = boundary_first_node(m, b); e <= boundary_last_element(m, b); ++e) {
    const Point a{m.node_r[e], m.node_z[e]};
    const int end = element_end(m, e).node;
    const Point d{m.node_r[end], m.node_z[end]};
    const double dr = d.r - a.r, dz = d.z - a.z;
    if (dr == 0.0 && dz == 0.0) {
      eps.push_back(0.0);
      continue;
    }
    if (c.interfaces.empty()) {
      eps.push_back(1.0);
      continue;
    }
    // Right-hand normal of the direction of travel: the field side.
    const Point probe{0.5 * (a.r + d.r) + probe_offset * dz, 0.5 * (a.z + d.z) - probe_offset * dr};
    double found = permittivity_seen(m, c, probe);
    if (found == 0.0 && sees_out(probe, c, m.geometry == Geometry::axisymmetric)) found = outside;
    eps.push_back(found);
  }
  return eps;
}
