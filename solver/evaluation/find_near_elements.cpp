#include "solver/evaluation/find_near_elements.h"

#include <algorithm>
#include <cmath>

#include "solver/base/physical_constants.h"
#include "solver/evaluation/point_angle_about_centre.h"
#include "solver/problem/geometric_measures.h"

namespace {

// Room for the elements an ordinary point projects onto (a few per
// boundary), so that the table does not grow in ordinary use.
constexpr std::size_t usual_listed_elements = 80;

// An angle this close to a right angle still puts the foot of the
// perpendicular on the element (its end point included).
constexpr double right_angle_slack = 1e-5;
// A point this close (fraction of the arc's semi-axes) below the level of an
// arc's centre counts as level with it, so that an angle of 0 on the
// positive-r side is read as 2 pi.
constexpr double level_with_centre = 1e-5;
// A point this close to angle 0 of an arc that lies just below the level of
// the centre belongs to its end at 2 pi.
constexpr double near_zero_angle = 1e-4;
// Slack of the arc's angular range.
constexpr double arc_range_slack = 1e-5;
// The tolerance is this fraction of the largest coordinate (0.01 / 100 / 2).
constexpr double tolerance_percent = 0.01;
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
// out: well beyond every slack and reading rule of the angles below (1e-5,
// 1e-4), so that no element those would list is ever ruled out.
constexpr double quick_look_margin = 1e-2;

// True if the point (r, z) lies clearly outside the angular range of arc
// element s -> e about its centre rc, zc. It needs no angles, only
// directions, and it declines (false) wherever the angles below are read by
// their special rules: a point or a node in the band just above the level
// of the centre (its angle read from the other side), a point close to the
// centre, a wide element. Most elements of every free point are ruled out
// here, at a fraction of the cost of their three angles.
bool clearly_outside_arc(const ProblemModel& model, double r, double z, int s, int e, double rc, double zc,
                         double level) {
  const auto in_band = [&](double height) { return height >= 0.0 && height < 2.0 * level; };
  const double pr = r - rc, pz = z - zc;
  const double sr = model.node_r[s] - rc, sz = model.node_z[s] - zc;
  const double er = model.node_r[e] - rc, ez = model.node_z[e] - zc;
  if (in_band(pz) || in_band(sz) || in_band(ez)) return false;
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
  // Angle about the centre in [0, 2 pi], a point level with the centre read as 2 pi.
  const auto angle = [&](double pr, double pz) {
    const double a = point_angle_about_centre(pr, pz, rc, zc);
    return double(pz) - double(zc) < level ? 2.0 * pi - a : a;
  };
  double theta_p = angle(r, z);
  double theta_s = angle(model.node_r[s], model.node_z[s]);
  double theta_e = angle(model.node_r[e], model.node_z[e]);

  if (theta_s > 1.5 * pi && theta_e > 1.5 * pi && std::fabs(theta_p) < near_zero_angle) theta_p = 2.0 * pi;
  // An arc that crosses angle 0 is unwrapped into one continuous range; the
  // point's angle follows when it lies in the first quadrant.
  if (theta_s > 1.5 * pi && theta_e > 0.0 && theta_e < 0.5 * pi) {
    theta_e += 2.0 * pi;
    if (theta_p >= 0.0 && theta_p < 0.5 * pi) theta_p += 2.0 * pi;
  } else if (theta_e > 1.5 * pi && theta_s > 0.0 && theta_s < 0.5 * pi) {
    // The same arc travelled clockwise.
    theta_s += 2.0 * pi;
    if (theta_p >= 0.0 && theta_p < 0.5 * pi) theta_p += 2.0 * pi;
  }
  const double lo = std::min(theta_s, theta_e);
  const double hi = std::max(theta_s, theta_e);
  const bool above_lo = theta_p > lo || std::fabs(theta_p - lo) < arc_range_slack;
  const bool below_hi = theta_p < hi || std::fabs(theta_p - hi) < arc_range_slack;
  return above_lo && below_hi;
}

}  // namespace

LocateTable make_locate_table() {
  LocateTable table;
  table.start_node.reserve(usual_listed_elements);
  table.end_node.reserve(usual_listed_elements);
  return table;
}

bool within_tolerance(double d, double tol) { return d < tol || std::fabs(d - tol) < tolerance_equality * tol; }

NearElements find_near_elements(const ProblemModel& model, double r, double z, LocateTable& table) {
  table.start_node.clear();
  table.end_node.clear();
  for (int b = 0; b <= model.last_boundary; ++b) {
    const int first = boundary_first_node(model, b);
    const int last_element = boundary_last_element(model, b);
    for (int s = first; s <= last_element; ++s) {
      const int e = (s == last_element && boundary_is_closed(model, b)) ? first : s + 1;
      const bool listed = model.element_type[s] == ElementKind::arc ? arc_element_listed(model, r, z, s, e)
                                                      : straight_element_listed(model, r, z, s, e);
      if (listed) {
        table.start_node.push_back(s);
        table.end_node.push_back(e);
      }
    }
  }

  NearElements near;
  near.last_listed = static_cast<int>(table.start_node.size()) - 1;
  if (near.last_listed < 0) return near;
  // The scale of the tolerance: the largest signed coordinate of the listed
  // elements' end points (0 if all are negative).
  double largest = 0.0;
  for (std::size_t k = 0; k < table.start_node.size(); ++k) {
    for (const int n : {table.start_node[k], table.end_node[k]})
      largest = std::max({largest, model.node_r[n], model.node_z[n]});
  }
  near.locate_tol = static_cast<double>(double(largest) * tolerance_percent / 100.0) * 0.5;
  return near;
}
