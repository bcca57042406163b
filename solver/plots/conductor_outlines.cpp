#include "solver/plots/conductor_outlines.h"

#include <algorithm>
#include <cmath>

namespace {

// An end within this fraction of the problem's extent of the axis or the
// plane lies on it.
constexpr double on_line_fraction = 1e-6;
// Fraction of a chord beyond its ends that still counts as on it.
constexpr double corner_slack = 1e-9;
// Crossings this close to a step's start are the outline the step starts on.
constexpr double leaving_fraction = 1e-9;

struct Extent {
  double size = 0.0;  // m, the larger side of the box of all nodes
};

Extent node_extent(const ProblemModel& model) {
  if (model.node_r.empty()) return {};
  double rmin = model.node_r[0], rmax = rmin, zmin = model.node_z[0], zmax = zmin;
  for (int b = 0; b <= model.last_boundary; ++b)
    for (int n = boundary_first_node(model, b); n <= boundary_last_node(model, b); ++n) {
      rmin = std::min(rmin, model.node_r[n]), rmax = std::max(rmax, model.node_r[n]);
      zmin = std::min(zmin, model.node_z[n]), zmax = std::max(zmax, model.node_z[n]);
    }
  return Extent{std::max({rmax - rmin, zmax - zmin, std::fabs(rmax), std::fabs(zmax)})};
}

// Where the segments p0-p1 and q0-q1 meet: the fraction along p, if they do.
std::optional<double> segment_crossing(PlanePoint p0, PlanePoint p1, PlanePoint q0, PlanePoint q1) {
  const double dpx = p1.x - p0.x, dpy = p1.y - p0.y;
  const double dqx = q1.x - q0.x, dqy = q1.y - q0.y;
  const double denominator = dpx * dqy - dpy * dqx;
  if (denominator == 0.0) return std::nullopt;  // parallel: a grazing step meets the next chord instead
  const double ex = q0.x - p0.x, ey = q0.y - p0.y;
  const double t = (ex * dqy - ey * dqx) / denominator;
  const double u = (ex * dpy - ey * dpx) / denominator;
  // A step through a corner meets both chords there, within rounding.
  if (t < 0.0 || t > 1.0 || u < -corner_slack || u > 1.0 + corner_slack) return std::nullopt;
  return t;
}

}  // namespace

std::vector<ConductorOutline> conductor_outlines(const ProblemModel& model) {
  std::vector<ConductorOutline> outlines;
  const double on_line = on_line_fraction * node_extent(model).size;
  const bool axisymmetric = model.geometry == Geometry::axisymmetric;
  for (int b = 0; b <= model.last_boundary; ++b) {
    if (model.boundary_type[b] != BoundaryKind::known_potential && model.boundary_type[b] != BoundaryKind::floating) continue;
    ConductorOutline o;
    o.boundary = b;
    const int first = boundary_first_node(model, b);
    const int last = boundary_last_node(model, b);
    for (int n = first; n <= last; ++n) o.corners.push_back(PlanePoint{model.node_r[n], model.node_z[n]});
    if (boundary_is_closed(model, b)) {
      o.encloses = true;
    } else if (!o.corners.empty()) {
      const auto on_axis = [&](PlanePoint p) { return axisymmetric && std::fabs(p.x) <= on_line; };
      const auto on_plane = [&](PlanePoint p) { return std::fabs(p.y) <= on_line; };
      // Ends on the axis or the plane are put exactly on it (an arc's end
      // at -90 degrees lies a rounding error off the axis), so that a line
      // running along the axis meets the outline at its corner.
      for (PlanePoint* end : {&o.corners.front(), &o.corners.back()}) {
        if (on_axis(*end)) end->x = 0.0;
        if (on_plane(*end)) end->y = 0.0;
      }
      const PlanePoint a = o.corners.front(), e = o.corners.back();
      if ((on_axis(a) && on_axis(e)) || (on_plane(a) && on_plane(e))) {
        o.encloses = true;
      } else if ((on_axis(a) && on_plane(e)) || (on_plane(a) && on_axis(e))) {
        o.corners.push_back(PlanePoint{0.0, 0.0});
        o.encloses = true;
      }
    }
    outlines.push_back(std::move(o));
  }
  return outlines;
}

std::optional<OutlineCrossing> first_outline_crossing(std::span<const ConductorOutline> outlines, PlanePoint a,
                                                      PlanePoint b) {
  std::optional<OutlineCrossing> best;
  for (const ConductorOutline& o : outlines) {
    const std::size_t n = o.corners.size();
    const std::size_t chords = o.encloses ? n : (n == 0 ? 0 : n - 1);
    for (std::size_t k = 0; k < chords; ++k) {
      const std::optional<double> t = segment_crossing(a, b, o.corners[k], o.corners[(k + 1) % n]);
      // A step that starts on the outline leaves it: only a crossing further on counts.
      if (t && *t > leaving_fraction && (!best || *t < best->fraction))
        best = OutlineCrossing{o.boundary, *t, PlanePoint{a.x + (b.x - a.x) * *t, a.y + (b.y - a.y) * *t}};
    }
  }
  return best;
}

std::optional<int> enclosing_conductor(std::span<const ConductorOutline> outlines, PlanePoint p) {
  for (const ConductorOutline& o : outlines) {
    if (!o.encloses) continue;
    // Even-odd rule on a ray towards +x.
    bool inside = false;
    const std::size_t n = o.corners.size();
    for (std::size_t k = 0, j = n - 1; k < n; j = k++) {
      const PlanePoint c = o.corners[k], d = o.corners[j];
      if ((c.y > p.y) != (d.y > p.y) && p.x < (d.x - c.x) * (p.y - c.y) / (d.y - c.y) + c.x) inside = !inside;
    }
    if (inside) return o.boundary;
  }
  return std::nullopt;
}

std::optional<int> conductor_within(std::span<const ConductorOutline> outlines, PlanePoint p, double reach) {
  std::optional<int> nearest;
  double best = reach;
  for (const ConductorOutline& o : outlines) {
    const std::size_t n = o.corners.size();
    const std::size_t chords = o.encloses ? n : (n == 0 ? 0 : n - 1);
    for (std::size_t k = 0; k < chords; ++k) {
      const PlanePoint a = o.corners[k], b = o.corners[(k + 1) % n];
      const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
      const double t = l2 > 0.0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0, 1.0) : 0.0;
      const double d = std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y);
      if (d <= best) best = d, nearest = o.boundary;
    }
  }
  return nearest;
}

std::optional<OutlineCrossing> step_into_conductor(std::span<const ConductorOutline> outlines, PlanePoint a,
                                                   PlanePoint b) {
  if (std::optional<OutlineCrossing> crossing = first_outline_crossing(outlines, a, b)) return crossing;
  if (const std::optional<int> inside = enclosing_conductor(outlines, b)) return OutlineCrossing{*inside, 0.0, a};
  return std::nullopt;
}
