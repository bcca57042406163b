#include "solver/run/conductor_medium_side.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <vector>

#include "solver/problem/geometric_measures.h"

namespace {

struct Point {
  double r = 0.0;
  double z = 0.0;
};

std::vector<Point> nodes_of(const ProblemModel& m, int b) {
  std::vector<Point> points;
  for (int n = boundary_first_node(m, b); n <= boundary_last_node(m, b); ++n) points.push_back({m.node_r[n], m.node_z[n]});
  return points;
}

// Twice the signed area of a closed polygon, r to the right and z up:
// positive when it is travelled anticlockwise.
double twice_signed_area(const std::vector<Point>& polygon) {
  double sum = 0.0;
  for (std::size_t k = 0; k < polygon.size(); ++k) {
    const Point a = polygon[k], c = polygon[(k + 1) % polygon.size()];
    sum += a.r * c.z - c.r * a.z;
  }
  return sum;
}

// Whether p lies inside the closed polygon (crossings of a ray towards +r).
bool inside(const std::vector<Point>& polygon, Point p) {
  bool in = false;
  for (std::size_t k = 0, j = polygon.size() - 1; k < polygon.size(); j = k++) {
    const Point a = polygon[k], c = polygon[j];
    if ((a.z > p.z) != (c.z > p.z) && p.r < (c.r - a.r) * (p.z - a.z) / (c.z - a.z) + a.r) in = !in;
  }
  return in;
}

bool on_axis(const ProblemModel& m, int n) {
  return m.geometry == Geometry::axisymmetric && std::fabs(m.node_r[n]) <= same_place_reach(n, m);
}
bool on_plane(const ProblemModel& m, int n) { return std::fabs(m.node_z[n]) <= same_place_reach(n, m); }

bool at_same_place(const ProblemModel& m, int n, int k) {
  return std::hypot(m.node_r[n] - m.node_r[k], m.node_z[n] - m.node_z[k]) <= same_place_reach(n, m);
}

// Whether node n lies on a node of another conductor.
bool meets_other_conductor(const ProblemModel& m, int b, int n) {
  for (int o = 0; o <= m.last_boundary; ++o) {
    if (o == b || !is_conductor(m.boundary_type[o])) continue;
    for (int k = boundary_first_node(m, o); k <= boundary_last_node(m, o); ++k)
      if (at_same_place(m, n, k)) return true;
  }
  return false;
}

// Distance of p from the edges of the closed polygon.
double distance_to(const std::vector<Point>& polygon, Point p) {
  double nearest = INFINITY;
  for (std::size_t k = 0; k < polygon.size(); ++k) {
    const Point a = polygon[k], c = polygon[(k + 1) % polygon.size()];
    const double dr = c.r - a.r, dz = c.z - a.z, length2 = dr * dr + dz * dz;
    const double t = length2 > 0.0 ? std::clamp(((p.r - a.r) * dr + (p.z - a.z) * dz) / length2, 0.0, 1.0) : 0.0;
    nearest = std::min(nearest, std::hypot(p.r - a.r - t * dr, p.z - a.z - t * dz));
  }
  return nearest;
}

// A node of another boundary inside the polygon of boundary b: the polygon
// is the wall of a cavity. A node on the polygon (an interface ending on
// the conductor, a node on the axis or the plane where the polygon of a
// contour closed off by them runs) tells nothing and is not asked.
bool holds_another_boundary(const ProblemModel& m, int b, const std::vector<Point>& polygon) {
  for (int o = 0; o <= m.last_boundary; ++o) {
    if (o == b) continue;
    for (int k = boundary_first_node(m, o); k <= boundary_last_node(m, o); ++k) {
      const Point p{m.node_r[k], m.node_z[k]};
      if (inside(polygon, p) && distance_to(polygon, p) > same_place_reach(k, m)) return true;
    }
  }
  return false;
}


// The sides from the map of regions, as the run copies it into the model:
// a conductor travelled into its own metal has had its normal turned round,
// so side 1 is the medium on every body.
ConductorSides sides_from_map(const ProblemModel& m, int b) {
  bool normal = false, reversed = false, two_faced = false;
  for (int n = boundary_first_node(m, b); n <= boundary_last_node(m, b); ++n) switch (conductor_face_of(m, n)) {
      case ConductorFace::normal_side: normal = true; break;
      case ConductorFace::reversed: reversed = true; break;
      case ConductorFace::two_faced: two_faced = true; break;
    }
  if (two_faced) return normal || reversed ? ConductorSides::undecided : ConductorSides::sheet;
  return ConductorSides::medium_on_side1;
}

}  // namespace

ConductorSides conductor_sides(const ProblemModel& m, int b) {
  if (std::size_t(m.last_node + 1) <= m.conductor_face.size()) return sides_from_map(m, b);
  // Without a map (a model built by hand), from the contour's shape.
  assert(b >= 0 && b <= m.last_boundary && is_conductor(m.boundary_type[b]));
  std::vector<Point> polygon = nodes_of(m, b);
  if (!boundary_is_closed(m, b)) {
    const int first = boundary_first_node(m, b), last = boundary_last_node(m, b);
    if (at_same_place(m, last, first)) {
      polygon.pop_back();  // a closed contour written as an open one
    } else {
      const bool first_closed = on_axis(m, first) || on_plane(m, first);
      const bool last_closed = on_axis(m, last) || on_plane(m, last);
      if (!first_closed || !last_closed) {
        const bool shared = (!first_closed && meets_other_conductor(m, b, first)) ||
                            (!last_closed && meets_other_conductor(m, b, last));
        return shared ? ConductorSides::undecided : ConductorSides::sheet;
      }
      // Back from the last end to the first along the axis or the plane,
      // through the origin where one end is on each.
      const bool turn = (on_axis(m, first) && !on_axis(m, last)) || (on_axis(m, last) && !on_axis(m, first));
      if (turn && !(on_plane(m, first) && on_plane(m, last))) polygon.push_back({0.0, 0.0});
    }
  }
  if (polygon.size() < 3) return ConductorSides::undecided;
  const double area = twice_signed_area(polygon);
  if (area == 0.0) return ConductorSides::undecided;
  // The normal points to the right of travel: outwards on an anticlockwise
  // contour. The metal is inside, unless the contour is a cavity's wall.
  const bool side1_inside = area < 0.0;
  const bool metal_inside = !holds_another_boundary(m, b, polygon);
  return side1_inside == metal_inside ? ConductorSides::metal_on_side1 : ConductorSides::medium_on_side1;
}
