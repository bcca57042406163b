#include "solver/numerics/coefficient_kernels.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <optional>

#include "solver/base/physical_constants.h"
#include "solver/numerics/element_order.h"
#include "solver/numerics/elliptic_integrals.h"
#include "solver/numerics/lane_math.h"
#include "solver/problem/element_geometry.h"

namespace {


// Field points this close to the axis of rotation (fraction of the problem's size) have no radial field.
constexpr double axis_radius = 1e-6;

constexpr int fine_subintervals = 150;
constexpr int medium_subintervals = 30;

int subinterval_count(int integration_mode) {
  if (integration_mode == integration_mode_fine) return fine_subintervals;
  if (integration_mode == integration_mode_medium) return medium_subintervals;
  return 1;
}

// Source point on the element at parameter t, the arc length per unit t,
// and the offsets of the field point from it.
struct SourcePoint {
  double r = 0.0;
  double z = 0.0;
  double length_factor = 0.0;
  double d = 0.0;  // rP - r'
  double e = 0.0;  // zP - z'
};

// What is constant along one element while its Gauss points are visited:
// the element's geometry, and whether sources left of the axis of rotation
// are moved onto it.
struct KernelShape : ElementShape {
  bool clamp_to_axis = false;  // axisymmetric: nothing lies at r < 0
};

KernelShape kernel_shape(const ProblemModel& m, int s) {
  KernelShape shape;
  static_cast<ElementShape&>(shape) = element_shape(m, s);
  shape.clamp_to_axis = m.geometry == Geometry::axisymmetric;
  return shape;
}

SourcePoint source_point(const KernelShape& shape, double t) {
  SourcePoint p;
  const ElementPoint on = shape_point(shape, t);
  p.r = on.r;
  p.z = on.z;
  p.length_factor = shape_speed(shape, t);
  if (shape.clamp_to_axis && p.r < 0.0) p.r = 0.0;
  return p;
}

SourcePoint source_at(const KernelShape& shape, double t, double rp, double zp) {
  SourcePoint p = source_point(shape, t);
  p.d = rp - p.r;
  p.e = zp - p.z;
  return p;
}

// The source point at t_node + tau, tau a small offset from an end node of
// the element at which the field point sits. The offsets from the field
// point are formed as (field point - node) - (source - node), the second
// difference analytically: the Gauss points crowd within 1e-7 of an element
// length of the node, where differences of absolute coordinates would keep
// only the few digits by which the element is smaller than its distance from
// the origin (a 2 mm wire 1 m from the origin lost its tangential balance).
// `node_at` is the node as stored: the field point is that node, so the steps
// are taken from exactly there.
SourcePoint source_near_node(const KernelShape& shape, double t_node, double tau, double rp, double zp,
                             ElementPoint node_at) {
  SourcePoint node = source_point(shape, t_node);
  node.r = node_at.r;
  node.z = node_at.z;
  const ElementPoint step = shape_step(shape, t_node, tau);  // source - node
  const double dr = step.r, dz = step.z;
  SourcePoint p;
  p.r = node.r + dr;
  p.z = node.z + dz;
  p.length_factor = source_point(shape, t_node + tau).length_factor;
  p.d = (rp - node.r) - dr;
  p.e = (zp - node.z) - dz;
  if (shape.clamp_to_axis && p.r < 0.0) {
    p.r = 0.0;
    p.d = rp;
  }
  return p;
}

// Which end of the element, if any, is the field point itself.
enum class SingularEnd { none, start, end };

// A field point this close to an end node (relative to the element's chord)
// is taken to be at it: coincident nodes of another boundary included.
constexpr double end_node_tolerance = 1e-9;

SingularEnd singular_end(const ProblemModel& m, double rp, double zp, int s, int e) {
  const double chord_r = m.node_r[e] - m.node_r[s], chord_z = m.node_z[e] - m.node_z[s];
  const double limit = end_node_tolerance * end_node_tolerance * (chord_r * chord_r + chord_z * chord_z);
  auto distance2 = [&](int n) {
    const double dr = rp - m.node_r[n], dz = zp - m.node_z[n];
    return dr * dr + dz * dz;
  };
  if (distance2(s) <= limit) return SingularEnd::start;
  if (distance2(e) <= limit) return SingularEnd::end;
  return SingularEnd::none;
}

// The 16 points of one interval of the rule: their parameters, their
// weights, and the factor that multiplies the interval's weighted sums.
//
// Why an end that is the field point needs its own rule: there the kernels
// are singular, logarithmically for the potential of a line or a ring
// (k -> 1) and in the ring's field. The plain rule integrates ln x on [0, 1]
// with a fixed relative error (about 2e-3) whatever the element's size, so
// every row of a node off the axis carried an error of the order of its own
// diagonal, while a node on the axis (k = 0, a smooth integrand) did not: the
// pole of a sphere stayed 0.4 % low however fine the mesh, and every other
// node converged at first order only. With t = t_node + (t_other - t_node) u^p
// the factor p u^(p - 1) dt/du cancels the singularity, at no extra cost.
//
// Why u^5 and not u^3: the substitution t = u^p leaves u^(p-1) ln u, which
// is not a polynomial, and the 16-point rule integrates it with a fixed
// relative error whatever the element's size: 1.5e-7 for p = 3, 2.7e-9
// for 4, 7.2e-11 for 5, 2.7e-12 for 6. That error is the same fraction of
// every off-axis node's own coefficient, so it does not shrink under
// refinement, while a node on the axis of rotation (k = 0, no logarithm)
// has none: the mismatch held the pole densities of a sphere 2.8e-7 off
// at any mesh (its highest stress stopped converging near 1e-7). Beyond 5
// the points stretch the far end of the element so much that a
// singularity just beyond it (the far side of a ring next to the axis,
// two element lengths away) costs more than the logarithm gains.
constexpr int graded_power = 5;

struct IntervalRule {
  std::array<double, gauss_point_count> t{};
  std::array<double, gauss_point_count> weight{};
  // The two shape weights t1 - t and t - t0 of each point (t0, t1 the
  // element's parameters), formed without cancellation at a graded end.
  std::array<double, gauss_point_count> towards_start{};
  std::array<double, gauss_point_count> towards_end{};
  double factor = 0.0;
  // Graded rule: the points are t_node + tau[i].
  bool graded = false;
  double t_node = 0.0;
  std::array<double, gauss_point_count> tau{};
};

IntervalRule interval_rule(const ConstantTables& tables, double t0, double t1, double a, double b, SingularEnd end) {
  IntervalRule rule;
  if (end == SingularEnd::none) {
    const double half_width = (b - a) / 2.0;
    const double centre = (a + b) / 2.0;
    for (int i = 0; i < gauss_point_count; ++i) {
      rule.t[i] = half_width * tables.gauss_abscissas[i] + centre;
      rule.weight[i] = tables.gauss_weights[i];
      rule.towards_start[i] = t1 - rule.t[i];
      rule.towards_end[i] = rule.t[i] - t0;
    }
    rule.factor = half_width;
    return rule;
  }
  // Integral over [a, b] = (b - a) * integral over u in [0, 1] of
  // f(t(u)) p u^(p - 1), whichever end t(0) is; here [a, b] is the whole
  // element.
  const bool at_start = end == SingularEnd::start;
  rule.graded = true;
  rule.t_node = at_start ? a : b;
  const double span = at_start ? b - a : a - b;  // other end - node
  for (int i = 0; i < gauss_point_count; ++i) {
    const double u = 0.5 * tables.gauss_abscissas[i] + 0.5;
    double u_p1 = 1.0;  // u^(p - 1)
    for (int k = 1; k < graded_power; ++k) u_p1 *= u;
    const double tau = span * (u_p1 * u);
    rule.tau[i] = tau;
    rule.t[i] = rule.t_node + tau;
    rule.weight[i] = 0.5 * graded_power * tables.gauss_weights[i] * u_p1;
    rule.towards_start[i] = at_start ? (t1 - t0) - tau : -tau;
    rule.towards_end[i] = at_start ? tau : (t1 - t0) + tau;
  }
  rule.factor = b - a;
  return rule;
}

SourcePoint rule_source(const KernelShape& shape, const IntervalRule& rule, int i, double rp, double zp) {
  return rule.graded ? source_near_node(shape, rule.t_node, rule.tau[i], rp, zp, shape_point(shape, rule.t_node))
                     : source_at(shape, rule.t[i], rp, zp);
}

// Whether the graded rule steps from the stored node rather than from the
// curve's point at the node's parameter. A sloped line's nodes were placed
// from the segment's own description and lie on the element's
// parametrization only to the rounding of their coordinates (1e-13 m at
// 1000 m from the origin), which the steps of 1e-8 of an element nearest the
// node would feel; the other kinds' nodes are the curve's points themselves.
bool steps_from_stored_node(const ElementShape& shape) {
  switch (shape.kind) {
    case ElementKind::straight: return shape.line == LineParameter::sloped;
    case ElementKind::arc: return false;
  }
  return false;
}

// Visits the Gauss points of the element split into `count` equal
// sub-intervals (one graded interval when an end is the field point) and
// returns the weighted sums of the integrand values times the length factor
// times the two shape weights (t1 - t) and (t - t0), each sub-interval's sum
// multiplied by its factor. The integrand returns `Values` (a small record
// of doubles with add).
template <class Values, class Integrand>
void integrate_element(const KernelShape& shape, double t0, double t1, int count, SingularEnd end, double rp,
                       double zp, const ConstantTables& tables, Integrand&& integrand, Values& start_total,
                       Values& end_total) {
  assert(count >= 1);
  if (end != SingularEnd::none) count = 1;
  const double h = (t1 - t0) / count;
  for (int k = 1; k <= count; ++k) {
    const double a = t0 + (k - 1) * h;
    const double b = count == 1 ? t1 : a + h;
    const IntervalRule rule = interval_rule(tables, t0, t1, a, b, end);
    Values start_sum{}, end_sum{};
    for (int i = 0; i < gauss_point_count; ++i) {
      const SourcePoint p = rule_source(shape, rule, i, rp, zp);
      const double weight = rule.weight[i] * p.length_factor;
      const Values g = integrand(p);
      start_sum.add(g, weight * rule.towards_start[i]);
      end_sum.add(g, weight * rule.towards_end[i]);
    }
    start_total.add(start_sum, rule.factor);
    end_total.add(end_sum, rule.factor);
  }
}

struct FieldSum {
  double a = 0.0;  // r component
  double b = 0.0;  // z component
  void add(const FieldSum& o, double w) {
    a += o.a * w;
    b += o.b * w;
  }
};

// Distances of a ring kernel: field point (rp, zp), source ring through p,
// and the image ring through (p.r, -p.z).
struct RingDistances {
  double e = 0.0, s = 0.0;    // zp - z', zp + z'
  double m1 = 0.0, m2 = 0.0;  // to the far side of the ring and of its image
  double r1 = 0.0, r2 = 0.0;  // squared distances to the near side
  double c1 = 1.0, c2 = 1.0;  // complementary parameters 1 - k^2 = R / M^2
};

RingDistances ring_distances(double rp, double zp, const SourcePoint& p) {
  RingDistances g;
  const double d = p.d;
  g.e = p.e;
  g.s = zp + p.z;
  const double sum_r = p.r + rp;
  const double m1_squared = sum_r * sum_r + g.e * g.e;
  const double m2_squared = sum_r * sum_r + g.s * g.s;
  g.m1 = std::sqrt(m1_squared);
  g.m2 = std::sqrt(m2_squared);
  g.r1 = d * d + g.e * g.e;
  g.r2 = d * d + g.s * g.s;
  // A ring of radius 0, or a field point on the axis: k = 0.
  if (rp * p.r > 0.0) {
    g.c1 = g.r1 / m1_squared;
    g.c2 = g.r2 / m2_squared;
  }
  return g;
}

// The field point as the kernels see it: on the axis if an axisymmetric
// point lies left of it.
double field_point_r(const ProblemModel& m, double r_p) {
  return (m.geometry == Geometry::axisymmetric && r_p < 0.0) ? 0.0 : double(r_p);
}

}  // namespace

namespace {

using PointValues = std::array<double, gauss_point_count>;

// The 16 points of a graded rule as the kernels use them: source points,
// offsets of the field point from them, and the weights of the two shape
// functions (rule weight x length factor x shape weight).
struct PointSet {
  PointValues r{}, z{}, d{}, e{}, w_start{}, w_end{};
  double factor = 0.0;  // multiplies the weighted sums
};

// A field point at least this many element lengths from the element's
// middle is integrated with 8 points: the nearest singularity of the
// integrand then lies so far off the element that the 8-point rule's error
// (about (4 x 3.5)^-16 of the element's share) is below the rounding of the
// sum, and half the work is saved on most elements of every row.
constexpr double far_ratio = 4.0;

// Farther still, 4 points. An n-point rule errs by about rho^(-2n), rho the
// size (sum of semi-axes, in half lengths) of the largest ellipse about the
// element, foci at its ends, on which the integrand stays analytic; its
// singularities lie where a source point would meet the field point (or the
// points nearer it of the image and the far side of the ring, which lie
// farther). For a straight element that is at the distance D of the point,
// rho ~ 4 D / L: 8 points at 4 lengths err by about (16 / 2)^-16 = 4e-15
// (rho halved for safety), 4 points at 64 lengths by (256 / 2)^-8 = 1e-17,
// below the rounding of the sums. On a circular arc of radius a the
// singularity lies at parameter phi + i ln(R), R = |P - centre| / a, nearer
// than D says once D is comparable with a: its distance in the parameter is
// at least ln(1 + D / a) (|e^w - 1| <= e^|w| - 1), so the rule needs
// a ln(1 + D / a) >= 64 L, D >= a (e^(64 L / a) - 1). Ellipses, and elements
// the axis clamps, keep 8 points. Most elements of a row are that far.
constexpr double farthest_ratio = 64.0;

// e^x - 1 for 0 <= x <= 20 by its series (basic operations only, so the
// threshold is the same on every machine), a little on the high side.
double exp_minus_one(double x) {
  double sum = 1.0;
  for (int n = 90; n >= 2; --n) sum = 1.0 + sum * x / n;
  return x * sum * (1.0 + 1e-12);
}

// Whether an arc of parameters t0..t1 about (rc, zc) reaches r < 0, where
// the source points are moved onto the axis (the integrand is not analytic).
bool arc_crosses_axis(const KernelShape& shape, double t0, double t1) {
  const double lo = std::min(t0, t1), hi = std::max(t0, t1);
  if (shape.rc - shape.a >= 0.0) return false;
  // The arc is leftmost at t = pi (mod 2 pi), elsewhere at an end.
  const double turns = std::ceil((lo - pi) / (2.0 * pi));
  const bool through_pi = pi + 2.0 * pi * turns <= hi;
  return through_pi || shape.rc + shape.a * std::cos(t0) < 0.0 || shape.rc + shape.a * std::cos(t1) < 0.0;
}

// The squared distance from the middle beyond which the 4-point rule serves.
double farthest_reach2(const KernelShape& shape, double t0, double t1, double length) {
  const double never = HUGE_VAL;
  switch (shape.kind) {
    case ElementKind::straight: {
      // r at the two ends, before any clamping.
      const double r0 = shape_point(shape, t0).r, r1 = shape_point(shape, t1).r;
      if (shape.clamp_to_axis && std::min(r0, r1) < 0.0) return never;
      const double reach = farthest_ratio * length;
      return reach * reach;
    }
    case ElementKind::arc: break;
  }
  if (shape.a != shape.b || !(shape.a > 0.0)) return never;
  if (shape.clamp_to_axis && arc_crosses_axis(shape, t0, t1)) return never;
  const double x = farthest_ratio * length / shape.a;
  if (!(x <= 20.0)) return never;
  const double reach = shape.a * exp_minus_one(x);
  return reach * reach;
}

// The plain rules of one element (16, 8 and 4 points), its middle and length:
// what prepare_element_rules stores and what the kernels form when nothing
// is stored, the same values either way.
ElementRule element_rule(const KernelShape& shape, double t0, double t1, const ConstantTables& tables) {
  ElementRule rule;
  const IntervalRule plain = interval_rule(tables, t0, t1, t0, t1, SingularEnd::none);
  double length = 0.0;
  for (int i = 0; i < gauss_point_count; ++i) {
    const SourcePoint p = source_point(shape, plain.t[i]);
    rule.r[i] = p.r;
    rule.z[i] = p.z;
    const double weight = plain.weight[i] * p.length_factor;
    rule.w_start[i] = weight * plain.towards_start[i];
    rule.w_end[i] = weight * plain.towards_end[i];
    length += weight;
  }
  rule.factor = plain.factor;
  rule.length = std::fabs(length * plain.factor);
  const double half_width = (t1 - t0) / 2.0;
  const double centre = (t0 + t1) / 2.0;
  for (int i = 0; i < far_point_count; ++i) {
    const double t = half_width * tables.far_abscissas[i] + centre;
    const SourcePoint p = source_point(shape, t);
    rule.far_r[i] = p.r;
    rule.far_z[i] = p.z;
    const double weight = tables.far_weights[i] * p.length_factor;
    rule.far_w_start[i] = weight * (t1 - t);
    rule.far_w_end[i] = weight * (t - t0);
  }
  for (int i = 0; i < farthest_point_count; ++i) {
    const double t = half_width * tables.farthest_abscissas[i] + centre;
    const SourcePoint p = source_point(shape, t);
    rule.farthest_r[i] = p.r;
    rule.farthest_z[i] = p.z;
    const double weight = tables.farthest_weights[i] * p.length_factor;
    rule.farthest_w_start[i] = weight * (t1 - t);
    rule.farthest_w_end[i] = weight * (t - t0);
  }
  rule.farthest_reach2 = farthest_reach2(shape, t0, t1, rule.length);
  const SourcePoint middle = source_point(shape, centre);
  rule.centre_r = middle.r;
  rule.centre_z = middle.z;
  rule.span = t1 - t0;
  rule.sign = t1 < t0 ? -1.0 : 1.0;
  rule.stored = true;
  return rule;
}

// The graded rule of an element one of whose ends is the field point: its
// points depend on the field point, so they are formed here each time.
PointSet graded_point_set(const ProblemModel& m, double rp, double zp, int s, int e, SingularEnd at,
                          const ConstantTables& tables) {
  const KernelShape shape = kernel_shape(m, s);
  const IntervalRule rule = interval_rule(tables, shape.t0, shape.t1, shape.t0, shape.t1, at);
  const int n = at == SingularEnd::start ? s : e;
  // An arc's end as its formula gives it and its node as stored are one
  // point but may differ in the last digit of a coordinate (the first node
  // of a circle written from 360 degrees, reached by its closing element at
  // 0): the steps nearest the node, 1e-12 of an element, would feel it as a
  // tilt of the tangential field (0.3 %). Where the stored node is not the
  // element's end (an interface's last node moved to the end point the
  // file writes), the formula's end stays.
  const ElementPoint curve = shape_point(shape, rule.t_node);
  const double chord = std::hypot(m.node_r[e] - m.node_r[s], m.node_z[e] - m.node_z[s]);
  const bool same_point = std::hypot(m.node_r[n] - curve.r, m.node_z[n] - curve.z) <= end_node_tolerance * chord;
  const ElementPoint node_at =
      steps_from_stored_node(shape) || same_point ? ElementPoint{m.node_r[n], m.node_z[n]} : curve;
  PointSet set;
  for (int i = 0; i < gauss_point_count; ++i) {
    const SourcePoint p = source_near_node(shape, rule.t_node, rule.tau[i], rp, zp, node_at);
    set.r[i] = p.r;
    set.z[i] = p.z;
    set.d[i] = p.d;
    set.e[i] = p.e;
    const double weight = rule.weight[i] * p.length_factor;
    set.w_start[i] = weight * rule.towards_start[i];
    set.w_end[i] = weight * rule.towards_end[i];
  }
  set.factor = rule.factor;
  return set;
}

// What a batch of four elements is evaluated for: the field point (already
// on the axis if it lay left of it) and the coefficients wanted.
struct BatchPoint {
  double rp = 0.0, zp = 0.0;
  bool axisymmetric = true;
  bool radial = true;  // axisymmetric: off the axis, where a radial field exists
  bool potential = true, field = true;
};

// One element as a lane of a batch sees it. The offsets d, e of the field
// point from the source points are given only for a graded rule (formed near
// the node); otherwise the lane forms them as rp - r, zp - z.
struct LaneElement {
  const double* r = nullptr;
  const double* z = nullptr;
  const double* w_start = nullptr;
  const double* w_end = nullptr;
  const double* d = nullptr;
  const double* e = nullptr;
  double factor = 0.0;  // multiplies the weighted sums
  double span = 0.0;    // t1 - t0
  double sign = 1.0;
  ElementCoefficients* out = nullptr;  // none for a lane that only fills the batch
};

using lanes::Lanes;
using lanes::Twice;
using lanes::WideLanes;
using lanes::broadcast;
using lanes::lane_count;

// Points i and i + 1 of the lanes of V.
template <class V>
FERRIN_LANE_INLINE Twice<V> gather(const LaneElement* lane, const double* LaneElement::*values, int i) {
  Twice<V> out;
  for (int l = 0; l < lane_count<V>; ++l) {
    out.one[l] = (lane[l].*values)[i];
    out.two[l] = (lane[l].*values)[i + 1];
  }
  return out;
}
template <class V>
FERRIN_LANE_INLINE V gather(const LaneElement* lane, double LaneElement::*value) {
  V out;
  for (int l = 0; l < lane_count<V>; ++l) out[l] = lane[l].*value;
  return out;
}

// Adds the terms of points i and i + 1 (a pair) to a lane's sum, in that order.
template <class V>
FERRIN_LANE_INLINE void add_in_order(V& sum, const Twice<V>& terms) {
  sum = sum + terms.one;
  sum = sum + terms.two;
}

// What a batch computes, fixed when its loops are compiled: a loop that
// carries every case in its body keeps the values of all of them live at
// once, more than the vector registers hold.
template <bool Axisymmetric, bool Potential, bool Field, bool Radial>
struct BatchKind {
  static constexpr bool axisymmetric = Axisymmetric;
  static constexpr bool potential = Potential;
  static constexpr bool field = Field;
  static constexpr bool radial = Radial;  // the r component is formed
};

// Point i of the lanes of V.
template <class V>
FERRIN_LANE_INLINE V gather_point(const LaneElement* lane, const double* LaneElement::*values, int i) {
  V out;
  for (int l = 0; l < lane_count<V>; ++l) out[l] = (lane[l].*values)[i];
  return out;
}

// The values of a batch of rings that its stages hand on: per point, what
// the sums need of the geometry, and the two elliptic parameters (source
// ring at 2i, image at 2i + 1) with their K and E.
template <class V>
struct RingStages {
  V r[gauss_point_count], e[gauss_point_count], s[gauss_point_count];
  V rr_e[gauss_point_count], rr_s[gauss_point_count];  // r'^2 - rP^2 + e^2 and + s^2
  // Per ring (source ring of point i at 2i, its image at 2i + 1): M^2 and
  // its reciprocal, the squared distance R to the near side, the elliptic
  // parameter and its logarithm, and what is formed of them.
  V far[2 * gauss_point_count], inv_far[2 * gauss_point_count], near[2 * gauss_point_count];
  V parameter[2 * gauss_point_count], log_parameter[2 * gauss_point_count];
  V inv_m[2 * gauss_point_count], inv_r[2 * gauss_point_count];
  V k[2 * gauss_point_count], e_integral[2 * gauss_point_count];
};

// The weighted sums of a batch, one per coefficient.
template <class V>
struct BatchSums {
  V c_start, c_end, a_start, a_end, b_start, b_end;
};

// The rings of a batch in three stages, each keeping few values live: the
// distances and elliptic parameters of every point, then K and E of every
// parameter, then the integrands and their sums in point order. The
// arithmetic of each value is the same as if a point were worked at once.
template <class V, class Kind>
FERRIN_LANE_INLINE BatchSums<V> ring_sums(const BatchPoint& point, const LaneElement* lane, int count) {
  const auto b = [](double v) { return broadcast<V>(v); };
  const V rp = b(point.rp), zp = b(point.zp);
  const V zero = b(0.0), one = b(1.0);
  const bool given = lane[0].d != nullptr;
  RingStages<V> st;
  for (int i = 0; i < count; ++i) {
    const V r = gather_point<V>(lane, &LaneElement::r, i), z = gather_point<V>(lane, &LaneElement::z, i);
    const V d = given ? gather_point<V>(lane, &LaneElement::d, i) : rp - r;
    const V e = given ? gather_point<V>(lane, &LaneElement::e, i) : zp - z;
    const V s = zp + z;  // to the image
    const V d2 = d * d;
    const V r1 = d2 + e * e, r2 = d2 + s * s;  // squared distances to the near side
    const V sum_r = r + rp;
    const V sum_r2 = sum_r * sum_r;
    const V far1 = sum_r2 + e * e, far2 = sum_r2 + s * s;  // M^2, to the far side
    const V inv_far1 = one / far1, inv_far2 = one / far2;
    // A ring of radius 0, or a field point on the axis: k = 0.
    const lanes::BitsOf<V> ring = rp * r > zero;
    st.parameter[2 * i] = lanes::select(ring, r1 * inv_far1, one);
    st.parameter[2 * i + 1] = lanes::select(ring, r2 * inv_far2, one);
    st.far[2 * i] = far1;
    st.far[2 * i + 1] = far2;
    st.inv_far[2 * i] = inv_far1;
    st.inv_far[2 * i + 1] = inv_far2;
    st.r[i] = r;
    if constexpr (Kind::field) {
      st.e[i] = e;
      st.s[i] = s;
      st.near[2 * i] = r1;
      st.near[2 * i + 1] = r2;
      if constexpr (Kind::radial) {
        const V rr = -d * sum_r;  // r'^2 - rP^2
        st.rr_e[i] = rr + e * e;
        st.rr_s[i] = rr + s * s;
      }
    }
  }
  // The logarithms of every parameter, then the polynomials: two parameters
  // at once, independent chains side by side that keep the processor busy.
  // The square roots and the reciprocals that the sums need are formed
  // beside the polynomials, which leave the divider idle (next to the
  // distances they would queue behind its other work).
  for (int i = 0; i < 2 * count; i += 2) {
    const Twice<V> m1 = elliptic_parameter_lanes(Twice<V>{st.parameter[i], st.parameter[i + 1]});
    const Twice<V> log_m1 = lanes::log_of_normal(m1);
    st.parameter[i] = m1.one;
    st.parameter[i + 1] = m1.two;
    st.log_parameter[i] = log_m1.one;
    st.log_parameter[i + 1] = log_m1.two;
  }
  if constexpr (Kind::field) {
    for (int i = 0; i < 2 * count; ++i) {
      const EllipticLanes<V> ring = elliptic_from_logarithm(st.parameter[i], st.log_parameter[i], true);
      st.k[i] = ring.k;
      st.e_integral[i] = ring.e;
      st.inv_m[i] = lanes::sqrt(st.far[i]) * st.inv_far[i];
      st.inv_r[i] = one / st.near[i];
    }
  } else {
    for (int i = 0; i < 2 * count; i += 2) {
      const EllipticLanes<Twice<V>> ring =
          elliptic_from_logarithm(Twice<V>{st.parameter[i], st.parameter[i + 1]},
                                  Twice<V>{st.log_parameter[i], st.log_parameter[i + 1]}, false);
      st.k[i] = ring.k.one;
      st.k[i + 1] = ring.k.two;
      st.inv_m[i] = lanes::sqrt(st.far[i]) * st.inv_far[i];
      st.inv_m[i + 1] = lanes::sqrt(st.far[i + 1]) * st.inv_far[i + 1];
    }
  }
  BatchSums<V> sums{zero, zero, zero, zero, zero, zero};
  for (int i = 0; i < count; ++i) {
    const V r = st.r[i], inv_m1 = st.inv_m[2 * i], inv_m2 = st.inv_m[2 * i + 1];
    const V k1 = st.k[2 * i], k2 = st.k[2 * i + 1];
    const V w_start = gather_point<V>(lane, &LaneElement::w_start, i);
    const V w_end = gather_point<V>(lane, &LaneElement::w_end, i);
    if constexpr (Kind::potential) {
      const V g_c = r * (k1 * inv_m1 - k2 * inv_m2);
      sums.c_start = sums.c_start + g_c * w_start;
      sums.c_end = sums.c_end + g_c * w_end;
    }
    if constexpr (Kind::field) {
      const V e1 = st.e_integral[2 * i] * st.inv_r[2 * i], e2 = st.e_integral[2 * i + 1] * st.inv_r[2 * i + 1];
      if constexpr (Kind::radial) {
        const V g_a = r * ((k1 - st.rr_e[i] * e1) * inv_m1 - (k2 - st.rr_s[i] * e2) * inv_m2);
        sums.a_start = sums.a_start + g_a * w_start;
        sums.a_end = sums.a_end + g_a * w_end;
      }
      const V g_b = r * (st.e[i] * e1 * inv_m1 - st.s[i] * e2 * inv_m2);
      sums.b_start = sums.b_start + g_b * w_start;
      sums.b_end = sums.b_end + g_b * w_end;
    }
  }
  return sums;
}

// The line charges of a batch (planar geometry). Two points are worked at
// once (the arithmetic of each is its own), which keeps the processor busy
// through the long chain of the logarithm.
template <class V, class Kind>
FERRIN_LANE_INLINE BatchSums<V> line_sums(const BatchPoint& point, const LaneElement* lane, int count) {
  using P = Twice<V>;
  const auto b = [](double v) { return broadcast<P>(v); };
  const P rp = b(point.rp), zp = b(point.zp);
  const P one = b(1.0);
  const bool given = lane[0].d != nullptr;
  const V zero = broadcast<V>(0.0);
  BatchSums<V> sums{zero, zero, zero, zero, zero, zero};
  for (int i = 0; i + 1 < count; i += 2) {
    const P r = gather<V>(lane, &LaneElement::r, i), z = gather<V>(lane, &LaneElement::z, i);
    const P d = given ? gather<V>(lane, &LaneElement::d, i) : rp - r;
    const P e = given ? gather<V>(lane, &LaneElement::e, i) : zp - z;
    const P s = zp + z;  // to the image
    const P d2 = d * d;
    const P r1 = d2 + e * e, r2 = d2 + s * s;  // squared distances to the charge and its image
    const P w_start = gather<V>(lane, &LaneElement::w_start, i), w_end = gather<V>(lane, &LaneElement::w_end, i);
    if constexpr (Kind::potential) {
      const P g_c = lanes::log(r2 / r1);
      add_in_order(sums.c_start, g_c * w_start);
      add_in_order(sums.c_end, g_c * w_end);
    }
    if constexpr (Kind::field) {
      const P inv_r1 = one / r1, inv_r2 = one / r2;
      const P g_a = d * (inv_r1 - inv_r2);
      const P g_b = e * inv_r1 - s * inv_r2;
      add_in_order(sums.a_start, g_a * w_start);
      add_in_order(sums.a_end, g_a * w_end);
      add_in_order(sums.b_start, g_b * w_start);
      add_in_order(sums.b_end, g_b * w_end);
    }
  }
  return sums;
}

// As many elements as V has lanes, with `count` points each (every lane the
// same, even count), each lane summing its own points in point order. Per
// point: the source ring and its image (axisymmetric; K and E by the fitted
// forms), or the line charge and its image (planar). The potential's
// arithmetic is the same whether the field is wanted too, and the other way
// round. Divisions are replaced by multiplications where one reciprocal
// serves several terms: 1/M^2 gives both the parameter R/M^2 and
// 1/M = M/M^2. Inlined into one function per instruction set.
template <class V, class Kind>
FERRIN_LANE_INLINE void evaluate_lanes(const BatchPoint& point, const LaneElement* lane, int count) {
  // Points are taken in pairs, from arrays of at most 16.
  assert(count >= 0 && count % 2 == 0 && count <= gauss_point_count);
  const BatchSums<V> sums =
      Kind::axisymmetric ? ring_sums<V, Kind>(point, lane, count) : line_sums<V, Kind>(point, lane, count);

  // The sums times the interval's factor, over the norm of the kernel.
  const V zero_lanes = broadcast<V>(0.0);
  const V factor = gather<V>(lane, &LaneElement::factor), span = gather<V>(lane, &LaneElement::span);
  const V sign = gather<V>(lane, &LaneElement::sign);
  const double pi_ = pi;
  const V potential_norm = broadcast<V>(Kind::axisymmetric ? pi_ : 4.0 * pi_) * span;
  const V z_norm = broadcast<V>(Kind::axisymmetric ? pi_ : 2.0 * pi_) * span;
  const V r_norm = broadcast<V>(Kind::axisymmetric ? 2.0 * pi_ * point.rp : 2.0 * pi_) * span;
  const V c_s = sign * (sums.c_start * factor) / potential_norm, c_e = sign * (sums.c_end * factor) / potential_norm;
  const V b_s = sign * (sums.b_start * factor) / z_norm, b_e = sign * (sums.b_end * factor) / z_norm;
  const V a_s = Kind::radial ? sign * (sums.a_start * factor) / r_norm : zero_lanes;
  const V a_e = Kind::radial ? sign * (sums.a_end * factor) / r_norm : zero_lanes;
  for (int l = 0; l < lane_count<V>; ++l) {
    ElementCoefficients* out = lane[l].out;
    if (out == nullptr) continue;
    // The whole record: what is not formed is zero.
    *out = ElementCoefficients{Kind::potential ? PotentialCoefficients{c_s[l], c_e[l]} : PotentialCoefficients{},
                               Kind::field ? FieldCoefficients{a_s[l], a_e[l], b_s[l], b_e[l]} : FieldCoefficients{}};
  }
}

// The batch in groups of V's lanes.
template <class V, class Kind>
FERRIN_LANE_INLINE void evaluate_kind(const BatchPoint& point, const LaneElement* lane, int count, int used) {
  for (int group = 0; group < used; group += lane_count<V>) evaluate_lanes<V, Kind>(point, lane + group, count);
}

// The batch with the kind of the point (every helper inlined, so that each
// instruction set compiles its own).
template <class V>
FERRIN_LANE_INLINE void evaluate_groups(const BatchPoint& point, const LaneElement* lane, int count, int used) {
  // Planar geometry always has its x component.
  if (!point.axisymmetric) {
    if (!point.field) return evaluate_kind<V, BatchKind<false, true, false, true>>(point, lane, count, used);
    if (!point.potential) return evaluate_kind<V, BatchKind<false, false, true, true>>(point, lane, count, used);
    return evaluate_kind<V, BatchKind<false, true, true, true>>(point, lane, count, used);
  }
  if (!point.field) return evaluate_kind<V, BatchKind<true, true, false, false>>(point, lane, count, used);
  if (!point.potential) {
    if (point.radial) return evaluate_kind<V, BatchKind<true, false, true, true>>(point, lane, count, used);
    return evaluate_kind<V, BatchKind<true, false, true, false>>(point, lane, count, used);
  }
  if (point.radial) return evaluate_kind<V, BatchKind<true, true, true, true>>(point, lane, count, used);
  return evaluate_kind<V, BatchKind<true, true, true, false>>(point, lane, count, used);
}

// The elements of a batch: at most batch_width, the lanes from `used` on
// copies of lane 0 without an output.
constexpr int batch_width = lanes::wide_width;
using BatchEvaluation = void (*)(const BatchPoint& point, const LaneElement* lane, int count, int used);

// One function per instruction set, the same arithmetic: the baseline and
// AVX2 work the batch four lanes at a time, AVX-512 all eight at once.
void evaluate_batch_portable(const BatchPoint& point, const LaneElement* lane, int count, int used) {
  evaluate_groups<Lanes>(point, lane, count, used);
}
FERRIN_FOUR_LANES_TARGET
void evaluate_batch_avx2(const BatchPoint& point, const LaneElement* lane, int count, int used) {
  evaluate_groups<Lanes>(point, lane, count, used);
}
// The eight-lane loops of AVX-512 in the baseline instruction set (GCC works
// the wide comparisons lane by lane): only for checking those loops.
void evaluate_batch_eight_lanes_portable(const BatchPoint& point, const LaneElement* lane, int count, int) {
  evaluate_groups<WideLanes>(point, lane, count, lanes::wide_width);
}
#if FERRIN_HAS_WIDE_LANES
FERRIN_WIDE_LANES_TARGET
void evaluate_batch_avx512(const BatchPoint& point, const LaneElement* lane, int count, int) {
  evaluate_groups<WideLanes>(point, lane, count, lanes::wide_width);
}
#endif

// The fastest path of this processor, picked once.
LanePath fastest_lane_path() {
  static const LanePath path = lanes::wide_lanes_supported()   ? LanePath::avx512
                               : lanes::four_lanes_supported() ? LanePath::avx2
                                                               : LanePath::portable;
  return path;
}

BatchEvaluation batch_evaluation(LanePath path) {
  if (path == LanePath::fastest || !lane_path_available(path)) path = fastest_lane_path();
  switch (path) {
    case LanePath::avx2: return evaluate_batch_avx2;
    case LanePath::eight_lanes_portable: return evaluate_batch_eight_lanes_portable;
#if FERRIN_HAS_WIDE_LANES
    case LanePath::avx512: return evaluate_batch_avx512;
#endif
    default: return evaluate_batch_portable;
  }
}

// Up to batch_width elements waiting for their batch, all with the same
// number of points (a graded rule's points are kept beside the graded
// batch: the plain batches' lanes point into the stored rules, and a row
// would zero their room for nothing).
struct PendingBatch {
  int count = gauss_point_count;
  int used = 0;
  LaneElement lane[batch_width];
};

void run_batch(const BatchPoint& point, BatchEvaluation evaluate, PendingBatch& batch) {
  assert(batch.used >= 0 && batch.used <= batch_width);
  if (batch.used == 0) return;
  for (int l = batch.used; l < batch_width; ++l) {
    batch.lane[l] = batch.lane[0];
    batch.lane[l].out = nullptr;
  }
  evaluate(point, batch.lane, batch.count, batch.used);
  batch.used = 0;
}

// The next free lane of a batch, filled in place (a lane built elsewhere and
// copied in is written and read back at once, which the processor cannot
// forward from its store buffer: most of a row's bookkeeping went there),
// then taken by add_lane.
LaneElement& free_lane(PendingBatch& batch) {
  // A full batch is run as soon as it fills, so a lane is always free.
  assert(batch.used >= 0 && batch.used < batch_width);
  return batch.lane[batch.used];
}
void add_lane(const BatchPoint& point, BatchEvaluation evaluate, PendingBatch& batch) {
  if (++batch.used == batch_width) run_batch(point, evaluate, batch);
}

// Which plain rule an element gets at a field point.
enum class Reach { near, far, farthest };

void fill_plain_lane(LaneElement& lane, const ElementRule& rule, Reach reach, ElementCoefficients* out) {
  if (reach == Reach::farthest) {
    lane.r = rule.farthest_r.data();
    lane.z = rule.farthest_z.data();
    lane.w_start = rule.farthest_w_start.data();
    lane.w_end = rule.farthest_w_end.data();
  } else if (reach == Reach::far) {
    lane.r = rule.far_r.data();
    lane.z = rule.far_z.data();
    lane.w_start = rule.far_w_start.data();
    lane.w_end = rule.far_w_end.data();
  } else {
    lane.r = rule.r.data();
    lane.z = rule.z.data();
    lane.w_start = rule.w_start.data();
    lane.w_end = rule.w_end.data();
  }
  lane.d = nullptr;
  lane.e = nullptr;
  lane.factor = rule.factor;
  lane.span = rule.span;
  lane.sign = rule.sign;
  lane.out = out;
}

// The field kernel on `count` equal sub-intervals of the plain rule, for
// field points close to (but not at an end of) the element.
FieldCoefficients subdivided_field_kernel(const ProblemModel& m, double rp, double zp, int s, [[maybe_unused]] int e,
                                          const ConstantTables& tables, int count) {
  const KernelShape shape = kernel_shape(m, s);
  const double t0 = shape.t0, t1 = shape.t1;
  const double length = t1 - t0;
  const double sign = t1 < t0 ? -1.0 : 1.0;

  FieldSum start{}, end{};
  FieldCoefficients out;
  if (m.geometry == Geometry::axisymmetric) {
    // On the axis the radial field vanishes by symmetry (and 1/rP below has no value).
    const bool radial = std::fabs(rp) > axis_radius * m.size;
    integrate_element(shape, t0, t1, count, SingularEnd::none, rp, zp, tables, [&](const SourcePoint& p) {
      const RingDistances g_ = ring_distances(rp, zp, p);
      const double e_ = g_.e, s_ = g_.s, m1 = g_.m1, m2 = g_.m2, r1 = g_.r1, r2 = g_.r2;
      const CompleteElliptic ring1 = complete_elliptic(g_.c1), ring2 = complete_elliptic(g_.c2);
      FieldSum g;
      g.b = p.r * (e_ * ring1.e / (m1 * r1) - s_ * ring2.e / (m2 * r2));
      if (radial) {
        const double rr = -p.d * (p.r + rp);  // r'^2 - rP^2
        g.a = p.r * ((ring1.k - (rr + e_ * e_) * ring1.e / r1) / m1 - (ring2.k - (rr + s_ * s_) * ring2.e / r2) / m2);
      }
      return g;
    }, start, end);
    const double z_norm = pi * length;
    out.b_s = sign * start.b / z_norm;
    out.b_e = sign * end.b / z_norm;
    if (radial) {
      const double r_norm = 2.0 * pi * rp * length;
      out.a_s = sign * start.a / r_norm;
      out.a_e = sign * end.a / r_norm;
    }
  } else {
    integrate_element(shape, t0, t1, count, SingularEnd::none, rp, zp, tables, [&](const SourcePoint& p) {
      const double d = p.d, e_ = p.e, s_ = zp + p.z;
      const double r1 = d * d + e_ * e_;
      const double r2 = d * d + s_ * s_;
      return FieldSum{d * (1.0 / r1 - 1.0 / r2), e_ / r1 - s_ / r2};
    }, start, end);
    const double norm = 2.0 * pi * length;
    out.a_s = sign * start.a / norm;
    out.a_e = sign * end.a / norm;
    out.b_s = sign * start.b / norm;
    out.b_e = sign * end.b / norm;
  }
  return out;
}

// Whether every element's end nodes index the node and element arrays (the
// asserts' test).
[[maybe_unused]] bool elements_within(const ProblemModel& m, std::span<const RowElement> elements) {
  const std::size_t nodes = std::min({m.node_r.size(), m.node_z.size(), m.node_param.size(), m.element_type.size()});
  for (const RowElement& el : elements)
    if (el.s < 0 || el.e < 0 || std::size_t(el.s) >= nodes || std::size_t(el.e) >= nodes) return false;
  return true;
}

}  // namespace

std::vector<RowElement> row_elements(const ProblemModel& m) {
  std::vector<RowElement> elements;
  elements.reserve(std::size_t(std::max(m.last_node + 1, 0)));
  for_each_element(m, [&](int p, int q) { elements.push_back({p, q, 0}); });
  return elements;
}

bool lane_path_available(LanePath path) {
  switch (path) {
    case LanePath::portable:
    case LanePath::eight_lanes_portable:
    case LanePath::fastest: return true;
    case LanePath::avx2: return lanes::four_lanes_supported();
    case LanePath::avx512: return lanes::wide_lanes_supported();
  }
  return false;
}

void element_row(const ProblemModel& m, double r_p, double z_p, std::span<const RowElement> elements,
                 const ConstantTables& tables, KernelSet set, std::span<ElementCoefficients> out, LanePath path) {
  assert(out.size() >= elements.size());
  const BatchEvaluation evaluate = batch_evaluation(path);
  assert(elements_within(m, elements));
  const double rp = field_point_r(m, r_p);
  BatchPoint point;
  point.rp = rp;
  point.zp = z_p;
  point.axisymmetric = m.geometry == Geometry::axisymmetric;
  // On the axis the radial field vanishes by symmetry (and 1/rP has no value).
  point.radial = !point.axisymmetric || std::fabs(rp) > axis_radius * m.size;
  point.potential = set != KernelSet::field;
  point.field = set != KernelSet::potential;

  // Each element's stored plain rule, or where none is stored one formed
  // here (the same values either way), kept until the batches that point
  // into it have run: the room for all is made at the first, so that no
  // pointer into it moves. (Looking for a missing rule first cost every row
  // a pass over all its elements' rules.)
  std::vector<ElementRule> formed;
  const auto rule_of = [&](std::size_t k) -> const ElementRule& {
    const std::size_t s = std::size_t(elements[k].s);
    if (s < tables.element_rules.size() && tables.element_rules[s].stored) return tables.element_rules[s];
    if (formed.empty()) formed.resize(elements.size());
    const KernelShape shape = kernel_shape(m, elements[k].s);
    formed[k] = element_rule(shape, shape.t0, shape.t1, tables);
    return formed[k];
  };

  PendingBatch near, far, farthest, graded;
  near.count = gauss_point_count;
  far.count = far_point_count;
  farthest.count = farthest_point_count;
  graded.count = gauss_point_count;
  // The points of the graded batch's lanes (the plain rules' are stored),
  // made at the row's first graded element: a few kilobytes to clear, more
  // than a short row's whole work.
  std::optional<std::array<PointSet, batch_width>> graded_points;
  bool any_subdivided = false;
  for (std::size_t k = 0; k < elements.size(); ++k) {
    const RowElement& el = elements[k];
    const ElementRule& rule = rule_of(k);
    const double dr = rp - rule.centre_r, dz = z_p - rule.centre_z;
    const double reach = far_ratio * rule.length;
    const double distance2 = dr * dr + dz * dz;
    const bool is_far = distance2 >= reach * reach;
    // Both end nodes lie within one length (the arc) of the middle, so a far
    // point is at neither; the test is needed only near the element (and
    // where the middle was moved onto the axis, which the bound ignores).
    const bool middle_kept = !point.axisymmetric || rule.centre_r > 0.0;
    const SingularEnd at = is_far && middle_kept ? SingularEnd::none : singular_end(m, rp, z_p, el.s, el.e);
    if (at != SingularEnd::none) {
      if (!graded_points) graded_points.emplace();
      PointSet& points = (*graded_points)[std::size_t(graded.used)];
      points = graded_point_set(m, rp, z_p, el.s, el.e, at, tables);
      LaneElement& lane = free_lane(graded);
      lane.r = points.r.data();
      lane.z = points.z.data();
      lane.d = points.d.data();
      lane.e = points.e.data();
      lane.w_start = points.w_start.data();
      lane.w_end = points.w_end.data();
      lane.factor = points.factor;
      lane.span = rule.span;
      lane.sign = rule.sign;
      lane.out = &out[k];
      add_lane(point, evaluate, graded);
      continue;
    }
    // Close to the element the field is integrated on sub-intervals (below);
    // the potential, if wanted, still comes from the one-interval rule.
    const bool subdivided = point.field && subinterval_count(el.mode) != 1;
    any_subdivided = any_subdivided || subdivided;
    if (subdivided && !point.potential) {
      out[k] = ElementCoefficients{};  // its field comes below; a batch writes every other element whole
      continue;
    }
    const Reach rule_reach =
        distance2 >= rule.farthest_reach2 ? Reach::farthest : (is_far ? Reach::far : Reach::near);
    PendingBatch& batch = rule_reach == Reach::farthest ? farthest : (is_far ? far : near);
    fill_plain_lane(free_lane(batch), rule, rule_reach, &out[k]);
    add_lane(point, evaluate, batch);
  }
  run_batch(point, evaluate, near);
  run_batch(point, evaluate, far);
  run_batch(point, evaluate, farthest);
  run_batch(point, evaluate, graded);
  if (!any_subdivided) return;
  for (std::size_t k = 0; k < elements.size(); ++k) {
    const RowElement& el = elements[k];
    const int count = subinterval_count(el.mode);
    if (count == 1 || singular_end(m, rp, z_p, el.s, el.e) != SingularEnd::none) continue;
    out[k].field = subdivided_field_kernel(m, rp, z_p, el.s, el.e, tables, count);
  }
}

namespace {

// One element as a row of one: the single-element kernels give the bits the
// element has in any row.
ElementCoefficients single_element(const ProblemModel& m, double r_p, double z_p, int s, int e,
                                   const ConstantTables& tables, int integration_mode, KernelSet set) {
  const RowElement element{s, e, integration_mode};
  ElementCoefficients out;
  element_row(m, r_p, z_p, std::span(&element, 1), tables, set, std::span(&out, 1));
  return out;
}

}  // namespace

PotentialCoefficients potential_kernel(const ProblemModel& m, double r_p, double z_p, int s, int e,
                                       const ConstantTables& tables) {
  return single_element(m, r_p, z_p, s, e, tables, 0, KernelSet::potential).potential;
}

FieldCoefficients field_kernel(const ProblemModel& m, double r_p, double z_p, int s, int e,
                               const ConstantTables& tables, int integration_mode) {
  return single_element(m, r_p, z_p, s, e, tables, integration_mode, KernelSet::field).field;
}

ElementCoefficients element_kernels(const ProblemModel& m, double r_p, double z_p, int s, int e,
                                    const ConstantTables& tables, int integration_mode) {
  return single_element(m, r_p, z_p, s, e, tables, integration_mode, KernelSet::both);
}

double graded_rule_finite_part(const ConstantTables& tables) {
  // With t = u^p the integrand 1 / t times dt = p u^(p - 1) du is p / u.
  const IntervalRule rule = interval_rule(tables, 0.0, 1.0, 0.0, 1.0, SingularEnd::start);
  double sum = 0.0;
  for (int i = 0; i < gauss_point_count; ++i) sum += rule.weight[i] / rule.tau[i];
  return sum * rule.factor;
}

void prepare_element_rules(const ProblemModel& m, ConstantTables& tables) {
  tables.element_rules.clear();
  tables.element_rules.resize(std::size_t(std::max(m.last_node + 1, 0)));
  for_each_element(m, [&](int s, int) {
    const KernelShape shape = kernel_shape(m, s);
    tables.element_rules[std::size_t(s)] = element_rule(shape, shape.t0, shape.t1, tables);
  });
}
