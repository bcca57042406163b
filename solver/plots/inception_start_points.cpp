#include "solver/plots/inception_start_points.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <optional>

#include "solver/base/physical_constants.h"
#include "solver/problem/element_geometry.h"
#include "solver/problem/geometric_measures.h"

namespace {

// A start node this close to its element's ellipse (fraction of the
// element's length) lies on it: only rounding moved it.
constexpr double on_ellipse_fraction = 1e-6;

constexpr double gas_permittivity = 1.0;
// The start point lies this many times same_place_fraction of the longer
// element at the node off the surface: four times the distance within which
// an evaluation is taken as on the surface there (field_at_point), so the
// line starts in the gas wherever the problem lies and whatever its size.
constexpr double offset_of_reach = 4.0;

bool is_gas(double permittivity) { return std::fabs(permittivity - gas_permittivity) < 1e-9; }

// The element before node i on its boundary (the closing one of a closed
// boundary at its first node), or -1.
int element_before(const ProblemModel& m, int b, int i) {
  const int first = boundary_first_node(m, b);
  const int last_element = boundary_last_element(m, b);
  if (i > first) return i - 1;
  if (boundary_is_closed(m, b) && element_end(m, last_element).node == first) return last_element;
  return -1;
}

// The element after node i (the one starting at it), or -1 at an open end.
int element_after(const ProblemModel& m, int b, int i) {
  const int last_element = boundary_last_element(m, b);
  const int first = boundary_first_node(m, b);
  return i >= first && i <= last_element ? i : -1;
}

double offset_length(const ProblemModel& m, int b, int i) {
  double h = 0.0;
  for (const int e : {element_before(m, b, i), element_after(m, b, i)})
    if (e >= 0) h = std::max(h, element_length(e, m));
  return offset_of_reach * same_place_fraction * h;
}

// The gas side of boundary b as the sign of the normal (+1 side 1, -1 side
// 2), or 0 when neither side is gas.
int interface_gas_side(const ProblemModel& m, int b) {
  const bool g1 = is_gas(m.permittivity1[b]), g2 = is_gas(m.permittivity2[b]);
  if (g1 == g2) return 0;  // gas on both sides is no surface; insulator on both no gas
  return g1 ? 1 : -1;
}

// The region on the geometric face (1 the normal's as travelled, 2 the
// other) of element e that result side `side` of node n shows.
bool face_in_gas(const ProblemModel& m, const RegionMap& regions, int e, int n, int side) {
  const int face = conductor_face_of(m, n) == ConductorFace::reversed ? 3 - side : side;
  const int r = side_region(regions, e, face);
  if (r < 0) return false;
  const Region& region = regions.regions[std::size_t(r)];
  return region.kind == RegionKind::medium && is_gas(region.permittivity);
}

// The element that carries node n's faces: the one starting at it, or at a
// boundary's last node the one ending there.
int element_at(const ProblemModel& m, int b, int n) {
  const int after = element_after(m, b, n);
  return after >= 0 ? after : element_before(m, b, n);
}

std::optional<SurfaceStart> start_at(const ProblemModel& m, const RegionMap& regions, int b, int node, int element,
                                     double fraction, PlanePoint surface, double normal, double offset, int side,
                                     std::span<const ConductorOutline> conductors) {
  const bool insulator = m.boundary_type[b] == BoundaryKind::interface;
  const int direction = insulator ? interface_gas_side(m, b) : (side == 1 ? 1 : -1);
  if (direction == 0) return std::nullopt;
  // A conductor's face may lie in an insulator (an embedded electrode).
  if (!insulator && !face_in_gas(m, regions, element, node, side)) return std::nullopt;
  SurfaceStart s;
  s.boundary = b;
  s.node = node;
  s.fraction = fraction;
  s.insulator = insulator;
  s.side = insulator ? (direction > 0 ? 1 : 2) : side;
  s.surface = surface;
  s.start = PlanePoint{surface.x + direction * offset * std::cos(normal), surface.y + direction * offset * std::sin(normal)};
  if (m.geometry == Geometry::axisymmetric && s.start.x < 0.0) return std::nullopt;
  if (s.start.y < 0.0) return std::nullopt;
  if (enclosing_conductor(conductors, s.start)) return std::nullopt;
  return s;
}

// The sides of the results of a node that face a medium: side 1, and for a
// sheet side 2 as well; an interface's gas side is chosen in start_at.
std::vector<int> result_sides(const ProblemModel& m, int b, int n) {
  if (is_conductor(m.boundary_type[b]) && conductor_face_of(m, n) == ConductorFace::two_faced) return {1, 2};
  return {1};
}

}  // namespace

std::vector<ConductorOutline> inception_conductor_outlines(const ProblemModel& model) {
  std::vector<ConductorOutline> outlines = conductor_outlines(model);
  for (ConductorOutline& o : outlines) {
    if (!boundary_is_closed(model, o.boundary)) continue;
    for (int n = boundary_first_node(model, o.boundary); n <= boundary_last_node(model, o.boundary); ++n)
      if (conductor_face_of(model, n) == ConductorFace::two_faced) o.encloses = false;
  }
  return outlines;
}

bool lies_in_gas(const ProblemModel& m, PlanePoint p) {
  double nearest = HUGE_VAL;
  double permittivity = gas_permittivity;
  for (int b = 0; b <= m.last_boundary; ++b) {
    if (m.boundary_type[b] != BoundaryKind::interface) continue;
    for (int i = boundary_first_node(m, b); i <= boundary_last_element(m, b); ++i) {
      const int j = element_end(m, i).node;
      const double ax = m.node_r[i], ay = m.node_z[i], bx = m.node_r[j], by = m.node_z[j];
      // Half-open in x, so that a ray through a node meets one of its chords.
      if (!((ax <= p.x && p.x < bx) || (bx <= p.x && p.x < ax))) continue;
      const double y = ay + (by - ay) * (p.x - ax) / (bx - ax);
      if (y < p.y || y >= nearest) continue;
      nearest = y;
      // The normal (right of travel) is (dy, -dx); the ray runs along +y, so
      // p lies on the normal's side (dielectric 1) when the chord runs
      // towards +x.
      permittivity = bx > ax ? m.permittivity1[b] : m.permittivity2[b];
    }
  }
  return is_gas(permittivity);
}

std::vector<SurfaceStart> gas_facing_nodes(const ProblemModel& m, const RegionMap& regions,
                                           std::span<const double> normal_angle,
                                           std::span<const Complex> er1, std::span<const Complex> ez1,
                                           std::span<const Complex> er2, std::span<const Complex> ez2,
                                           std::span<const ConductorOutline> conductors) {
  // Every node of every boundary is read by its index.
  [[maybe_unused]] const std::size_t nodes = std::size_t(m.last_node + 1);
  assert(normal_angle.size() >= nodes && er1.size() >= nodes && ez1.size() >= nodes && er2.size() >= nodes &&
         ez2.size() >= nodes);
  std::vector<SurfaceStart> starts;
  for (int b = 0; b <= m.last_boundary; ++b) {
    for (int i = boundary_first_node(m, b); i <= boundary_last_node(m, b); ++i) {
      const PlanePoint surface{m.node_r[i], m.node_z[i]};
      for (const int side : result_sides(m, b, i)) {
        std::optional<SurfaceStart> s = start_at(m, regions, b, i, element_at(m, b, i), 0.0, surface, normal_angle[i],
                                                 offset_length(m, b, i), side, conductors);
        if (!s) continue;
        s->surface_field = s->side == 2 ? field_peak(er2[i], ez2[i]) : field_peak(er1[i], ez1[i]);
        starts.push_back(*s);
      }
    }
  }
  return starts;
}

std::vector<SurfaceStart> starts_between_nodes(const ProblemModel& m, const RegionMap& regions,
                                               std::span<const double> normal_angle, const SurfaceStart& at,
                                               std::span<const ConductorOutline> conductors) {
  assert(at.boundary >= 0 && at.boundary <= m.last_boundary);
  assert(at.node >= boundary_first_node(m, at.boundary) && at.node <= boundary_last_node(m, at.boundary));
  assert(normal_angle.size() >= std::size_t(m.last_node + 1));
  std::vector<SurfaceStart> starts;
  const int b = at.boundary;
  const double offset = offset_length(m, b, at.node);
  for (const int e : {element_before(m, b, at.node), element_after(m, b, at.node)}) {
    if (e < 0) continue;
    const ElementEnd end = element_end(m, e);
    const PlanePoint p0{m.node_r[e], m.node_z[e]}, p1{m.node_r[end.node], m.node_z[end.node]};
    // The normal turns from one node's to the other's (the shorter way).
    const double n0 = normal_angle[e];
    double turn = normal_angle[end.node] - n0;
    turn = std::remainder(turn, 2.0 * pi);
    for (const double f : {0.25, 0.5, 0.75}) {
      PlanePoint surface{p0.x + f * (p1.x - p0.x), p0.y + f * (p1.y - p0.y)};
      const ElementShape shape = element_shape(m, e);
      switch (shape.kind) {
        case ElementKind::straight: break;  // the chord is the element
        case ElementKind::arc: {
          // On the arc itself, when the start node lies on the ellipse of the
          // element (a node that a junction moved does not).
          const ElementPoint on = shape_point(shape, shape.t0 + f * (shape.t1 - shape.t0));
          const ElementPoint start = shape_point(shape, shape.t0);
          const double miss = std::hypot(start.r - p0.x, start.z - p0.y);
          if (miss <= on_ellipse_fraction * element_length(e, m)) surface = PlanePoint{on.r, on.z};
          break;
        }
      }
      if (const std::optional<SurfaceStart> s =
              start_at(m, regions, b, e, e, f, surface, n0 + f * turn, offset, at.side, conductors))
        starts.push_back(*s);
    }
  }
  return starts;
}
