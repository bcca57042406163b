#include "solver/evaluation/find_near_elements.h"

#include <algorithm>
#include <cmath>

#include "solver/base/physical_constants.h"
#include "solver/problem/element_geometry.h"
#include "solver/problem/geometric_measures.h"

namespace {

// Room for the elements an ordinary point projects onto (a few per
// boundary), so that the table does not grow in ordinary use.
constexpr std::size_t usual_listed_elements = 80;

// An angle this close to a right angle still puts the foot of the
// perpendicular on the element (its end point included).
constexpr double right_angle_slack = 1e-5;
// The quick look below declines points this close to an arc's centre
// (fraction of the larger semi-axis, times 1e3): their directions are
// poorly defined.
constexpr double level_with_centre = 1e-5;
// Below this fraction of the tolerance a distance equals the tolerance.
constexpr double tolerance_equality = 2e-4;

bool straight_element_listed(const ProblemModel& model, double r, double z, int s, int e) {
  const double half_pi = pi / 2.0;
  const double rs = model.node_r[s], zs = model.node_z[s];
  const double re = model.node_r[e], ze = model.node_z[e];
  // The angles of the triangle P-S-E at S and at E.
  const double at_s = point_line_distance(r, re, rs, z, ze, zs).angle;
  const double at_e = point_line_distance(r, rs, re, z, zs, ze).angle;
  if (at_s < half_pi && at_e < half_pi) return true;
  return std::fabs(at_s - half_pi) < right_angle_slack || std::fabs(at_e - half_pi) < right_angle_slack;
}

// An arc element whose angular range is at most this wide (rad) may be
// ruled out by directions alone.
constexpr double quick_look_widest = 0.75;
// A point whose direction lies this far (rad) outside the range is ruled
// out: well beyond the slack of the listing below (same_place_fraction of a
// sweep of at most quick_look_widest), so that no element it would list is
// ever ruled out.
constexpr double quick_look_margin = 1e-2;

// True if the point (r, z) lies clearly outside the angular range of arc
// element s -> e about its centre rc, zc. It needs no angles, only
// directions (the ray from the centre meets the ellipse between the nodes
// exactly when its direction lies between theirs), and it declines (false)
// for a point close to the centre and for a wide element. Most elements of
// every free point are ruled out here, at a fraction of the cost of an angle.
bool clearly_outside_arc(const ProblemModel& model, double r, double z, int s, int e, double rc, double zc,
                         double level) {
  const double pr = r - rc, pz = z - zc;
  const double sr = model.node_r[s] - rc, sz = model.node_z[s] - zc;
  const double er = model.node_r[e] - rc, ez = model.node_z[e] - zc;
  const double np2 = pr * pr + pz * pz, ns2 = sr * sr + sz * sz, ne2 = er * er + ez * ez;
  const double close = 1e3 * level;
  if (!(np2 > close * close && ns2 > close * close && ne2 > close * close)) return false;
  // The bisector m = |u_s| u_e + |u_e| u_s of the node directions u_s, u_e,
  // and the half width h of the range: |m| = 2 |u_s| |u_e| cos h.
  const double ns = std::sqrt(ns2), ne = std::sqrt(ne2);
  const double mr = sr * ne + er * ns, mz = sz * ne + ez * ns;
  const double nm2 = mr * mr + mz * mz;
  const double cos_h2 = nm2 / (4.0 * ns2 * ne2);
  const double widest = std::cos(0.5 * quick_look_widest);
  if (!(cos_h2 > widest * widest)) return false;
  const double cos_h = std::sqrt(cos_h2), sin_h = std::sqrt(std::max(0.0, 1.0 - cos_h2));
  // The point's angle phi from the bisector; outside when phi > h + margin,
  // that is cos phi < cos(h + margin) (positive: h + margin < pi / 2).
  const double cos_limit = cos_h * std::cos(quick_look_margin) - sin_h * std::sin(quick_look_margin);
  const double along = pr * mr + pz * mz;  // |p| |m| cos phi
  return along <= 0.0 || along * along < cos_limit * cos_limit * (np2 * nm2);
}

bool arc_element_listed(const ProblemModel& model, double r, double z, int s, int e) {
  const double rc = model.element_rc[s], zc = model.element_zc[s];
  const double level = level_with_centre * std::max(model.element_a[s], model.element_b[s]);
  if (clearly_outside_arc(model, r, z, s, e, rc, zc, level)) return false;
  // The point's parameter, in the turn of the element's own range.
  const ParameterRange range = element_range(model, s);
  const double u = element_parameter_of_point(model, s, r, z);
  const double slack = same_place_fraction * std::fabs(range.t1 - range.t0);
  const double lo = std::min(range.t0, range.t1), hi = std::max(range.t0, range.t1);
  return u >= lo - slack && u <= hi + slack;
}

bool element_listed(const ProblemModel& model, double r, double z, int s, int e) {
  switch (model.element_type[s]) {
    case ElementKind::straight: return straight_element_listed(model, r, z, s, e);
    case ElementKind::arc: return arc_element_listed(model, r, z, s, e);
  }
  return false;
}

}  // namespace

LocateTable make_locate_table() {
  LocateTable table;
  table.start_node.reserve(usual_listed_elements);
  table.end_node.reserve(usual_listed_elements);
  table.reach.reserve(usual_listed_elements);
  return table;
}

bool within_tolerance(double d, double tol) { return d < tol || std::fabs(d - tol) < tolerance_equality * tol; }

NearElements find_near_elements(const ProblemModel& model, double r, double z, LocateTable& table) {
  table.start_node.clear();
  table.end_node.clear();
  table.reach.clear();
  for (int b = 0; b <= model.last_boundary; ++b) {
    const int first = boundary_first_node(model, b);
    const int last_element = boundary_last_element(model, b);
    for (int s = first; s <= last_element; ++s) {
      const int e = (s == last_element && boundary_is_closed(model, b)) ? first : s + 1;
      if (element_listed(model, r, z, s, e)) {
        table.start_node.push_back(s);
        table.end_node.push_back(e);
        table.reach.push_back(same_place_fraction * element_length(s, model));
      }
    }
  }

  NearElements near;
  near.last_listed = static_cast<int>(table.start_node.size()) - 1;
  return near;
}
