#include "solver/numerics/coefficient_kernels.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "solver/base/physical_constants.h"
#include "solver/numerics/elliptic_integrals.h"

// The staged kernels exist for the x86-64 baseline and for AVX2, and the
// machine picks one when the program starts; both compute the same IEEE
// operations in the same order, so the results are the same bit for bit.
#if defined(__x86_64__) && !defined(__AVX2__) && !defined(__SANITIZE_ADDRESS__) && !defined(__clang__)
#define FERRIN_MACHINE_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define FERRIN_MACHINE_CLONES
#endif

namespace {


// A straight element within this of 0 (or pi/2) runs along r (or along z),
// and its parameter is that coordinate itself.
constexpr double axis_direction_tolerance = axis_parallel_angle;
// An arc end angle within this of 0 or 2 pi is taken as the other one where
// the start angle shows on which side of angle 0 the arc lies.
constexpr double arc_wrap_tolerance = 1e-5;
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

// What is constant along one element while its Gauss points are visited.
struct ElementShape {
  ElementKind type = ElementKind::straight;
  int straight_kind = 0;  // 0 along r, 1 along z, 2 angled
  double r_s = 0.0, z_s = 0.0;  // start node, m
  double rc = 0.0, zc = 0.0, a = 0.0, b = 0.0;  // ellipse, m
  double inverse_tan = 0.0;     // angled line: dr/dz
  double angled_factor = 1.0;   // angled line: ds/dz
  double t0 = 0.0;
  bool clamp_to_axis = false;   // axisymmetric: nothing lies at r < 0
};

ElementShape element_shape(const ProblemModel& m, int s, double t0) {
  ElementShape shape;
  shape.type = m.element_type[s];
  shape.r_s = m.node_r[s];
  shape.z_s = m.node_z[s];
  shape.t0 = t0;
  shape.clamp_to_axis = m.geometry == Geometry::axisymmetric;
  if (shape.type == ElementKind::arc) {
    shape.rc = m.element_rc[s];
    shape.zc = m.element_zc[s];
    shape.a = m.element_a[s];
    shape.b = m.element_b[s];
    return shape;
  }
  const double alpha = m.element_angle[s];
  if (std::fabs(alpha) < axis_direction_tolerance) {
    shape.straight_kind = 0;
  } else if (std::fabs(alpha - pi / 2.0) < axis_direction_tolerance) {
    shape.straight_kind = 1;
  } else {
    shape.straight_kind = 2;
    shape.inverse_tan = 1.0 / std::tan(alpha);
    shape.angled_factor = std::sqrt(shape.inverse_tan * shape.inverse_tan + 1.0);
  }
  return shape;
}

SourcePoint source_point(const ElementShape& shape, double t) {
  SourcePoint p;
  if (shape.type == ElementKind::arc) {
    p.r = shape.rc + shape.a * std::cos(t);
    p.z = shape.zc + shape.b * std::sin(t);
    const double da = shape.a * std::sin(t);
    const double db = shape.b * std::cos(t);
    p.length_factor = std::sqrt(da * da + db * db);
  } else if (shape.straight_kind == 0) {
    p.r = t;
    p.z = shape.z_s;
    p.length_factor = 1.0;
  } else if (shape.straight_kind == 1) {
    p.r = shape.r_s;
    p.z = t;
    p.length_factor = 1.0;
  } else {
    p.r = (t - shape.t0) * shape.inverse_tan + shape.r_s;
    p.z = t;
    p.length_factor = shape.angled_factor;
  }
  if (shape.clamp_to_axis && p.r < 0.0) p.r = 0.0;
  return p;
}

SourcePoint source_at(const ElementShape& shape, double t, double rp, double zp) {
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
SourcePoint source_near_node(const ElementShape& shape, double t_node, double tau, double rp, double zp) {
  const SourcePoint node = source_point(shape, t_node);
  double dr = 0.0, dz = 0.0;  // source - node
  if (shape.type == ElementKind::arc) {
    const double half = std::sin(0.5 * tau);
    const double mid = t_node + 0.5 * tau;
    dr = -2.0 * shape.a * std::sin(mid) * half;
    dz = 2.0 * shape.b * std::cos(mid) * half;
  } else if (shape.straight_kind == 0) {
    dr = tau;
  } else if (shape.straight_kind == 1) {
    dz = tau;
  } else {
    dr = tau * shape.inverse_tan;
    dz = tau;
  }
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
// node converged at first order only. With t = t_node + (t_other - t_node) u^3
// the factor 3 u^2 dt/du cancels the singularity (u^2 ln u is smooth
// enough for the rule), at no extra cost.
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
  // f(t(u)) 3 u^2, whichever end t(0) is; here [a, b] is the whole element.
  const bool at_start = end == SingularEnd::start;
  rule.graded = true;
  rule.t_node = at_start ? a : b;
  const double span = at_start ? b - a : a - b;  // other end - node
  for (int i = 0; i < gauss_point_count; ++i) {
    const double u = 0.5 * tables.gauss_abscissas[i] + 0.5;
    const double tau = span * (u * u * u);
    rule.tau[i] = tau;
    rule.t[i] = rule.t_node + tau;
    rule.weight[i] = 1.5 * tables.gauss_weights[i] * (u * u);
    rule.towards_start[i] = at_start ? (t1 - t0) - tau : -tau;
    rule.towards_end[i] = at_start ? tau : (t1 - t0) + tau;
  }
  rule.factor = b - a;
  return rule;
}

SourcePoint rule_source(const ElementShape& shape, const IntervalRule& rule, int i, double rp, double zp) {
  return rule.graded ? source_near_node(shape, rule.t_node, rule.tau[i], rp, zp) : source_at(shape, rule.t[i], rp, zp);
}

// Visits the Gauss points of the element split into `count` equal
// sub-intervals (one graded interval when an end is the field point) and
// returns the weighted sums of the integrand values times the length factor
// times the two shape weights (t1 - t) and (t - t0), each sub-interval's sum
// multiplied by its factor. The integrand returns `Values` (a small record
// of doubles with add).
template <class Values, class Integrand>
void integrate_element(const ElementShape& shape, double t0, double t1, int count, SingularEnd end, double rp,
                       double zp, const ConstantTables& tables, Integrand&& integrand, Values& start_total,
                       Values& end_total) {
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

ParameterRange element_parameter_range(const ProblemModel& m, int s, int e) {
  const double t0 = m.node_param[s];
  double t1 = m.node_param[e];
  for (int b = 0; b <= m.last_boundary && b < static_cast<int>(m.junction_element.size()); ++b) {
    const auto& elements = m.junction_element[b];
    const int last = junction_count(m, b) - 1;
    for (int j = 0; j <= last; ++j)
      if (elements[j] == s) t1 = m.junction_param[b][j];
  }
  if (m.element_type[s] == ElementKind::arc) {
    if (t0 >= 1.5 * pi && t0 < 2.0 * pi && t1 >= 0.0 && t1 < t0 && t1 < pi / 2.0)
      t1 = static_cast<double>(double(t1) + 2.0 * pi);
    if (t0 < pi / 2.0 && std::fabs(double(t1) - 2.0 * pi) < arc_wrap_tolerance) t1 = 0.0;
    if (t0 > 1.5 * pi && std::fabs(double(t1)) < arc_wrap_tolerance) t1 = static_cast<double>(2.0 * pi);
  }
  return {double(t0), double(t1)};
}


namespace {

using PointValues = std::array<double, gauss_point_count>;

// The 16 (or, far from the element, 8) points of one interval as every
// kernel uses them: source points, offsets of the field point from them,
// and the weights of the two shape functions (rule weight x length factor x
// shape weight).
struct PointSet {
  int count = gauss_point_count;
  PointValues r{}, z{}, d{}, e{}, w_start{}, w_end{};
  double factor = 0.0;  // multiplies the weighted sums
};

// A field point at least this many element lengths from the element's
// middle is integrated with 8 points: the nearest singularity of the
// integrand then lies so far off the element that the 8-point rule's error
// (about (4 x 3.5)^-16 of the element's share) is below the rounding of the
// sum, and half the work is saved on most elements of every row.
constexpr double far_ratio = 4.0;

// The plain rules of one element (16 and 8 points), its middle and length:
// what prepare_element_rules stores and what the kernels form when nothing
// is stored, the same values either way.
ElementRule element_rule(const ElementShape& shape, double t0, double t1, const ConstantTables& tables) {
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
  const SourcePoint middle = source_point(shape, centre);
  rule.centre_r = middle.r;
  rule.centre_z = middle.z;
  rule.stored = true;
  return rule;
}

// From the element's stored rules when there are some (the plain rules do
// not depend on the field point), otherwise formed here.
PointSet point_set(const ElementShape& shape, double rp, double zp, int s, double t0, double t1, SingularEnd at,
                   const ConstantTables& tables) {
  PointSet set;
  if (at == SingularEnd::none) {
    const bool have = static_cast<std::size_t>(s) < tables.element_rules.size() &&
                      tables.element_rules[std::size_t(s)].stored;
    const ElementRule formed = have ? ElementRule{} : element_rule(shape, t0, t1, tables);
    const ElementRule& rule = have ? tables.element_rules[std::size_t(s)] : formed;
    const double dr = rp - rule.centre_r, dz = zp - rule.centre_z;
    const double reach = far_ratio * rule.length;
    set.factor = rule.factor;
    if (dr * dr + dz * dz >= reach * reach) {
      set.count = far_point_count;
      for (int i = 0; i < far_point_count; ++i) {
        set.r[i] = rule.far_r[i];
        set.z[i] = rule.far_z[i];
        set.w_start[i] = rule.far_w_start[i];
        set.w_end[i] = rule.far_w_end[i];
      }
    } else {
      set.r = rule.r;
      set.z = rule.z;
      set.w_start = rule.w_start;
      set.w_end = rule.w_end;
    }
    for (int i = 0; i < set.count; ++i) {
      set.d[i] = rp - set.r[i];
      set.e[i] = zp - set.z[i];
    }
    return set;
  }
  const IntervalRule rule = interval_rule(tables, t0, t1, t0, t1, at);
  for (int i = 0; i < gauss_point_count; ++i) {
    const SourcePoint p = rule_source(shape, rule, i, rp, zp);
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

// Which coefficients a staged evaluation forms.
struct Wanted {
  bool potential = true;
  bool field = true;
};

// Both kernels of one element on one interval of 16 points, stage by stage
// over the points (arrays the compiler turns into vector instructions); the
// weighted sums keep point order. The potential's arithmetic does not depend
// on whether the field is wanted too, and the other way round.
FERRIN_MACHINE_CLONES
ElementCoefficients staged_kernels(const ProblemModel& m, double rp, double zp, int s, int e, SingularEnd at,
                                   const ConstantTables& tables, Wanted wanted) {
  const ParameterRange range = element_parameter_range(m, s, e);
  const double t0 = range.t0, t1 = range.t1;
  const double length = t1 - t0;
  const ElementShape shape = element_shape(m, s, t0);
  const double sign = t1 < t0 ? -1.0 : 1.0;
  const PointSet p = point_set(shape, rp, zp, s, t0, t1, at, tables);
  const int n = p.count;

  PointValues g_c{}, g_a{}, g_b{};
  bool radial = true;
  double potential_norm = 0.0, z_norm = 0.0, r_norm = 0.0;
  if (m.geometry == Geometry::axisymmetric) {
    radial = std::fabs(rp) > axis_radius * m.size;
    PointValues s_{}, m1{}, m2{}, r1{}, r2{}, c1{}, c2{};
    for (int i = 0; i < n; ++i) {
      s_[i] = zp + p.z[i];
      const double sum_r = p.r[i] + rp;
      const double m1_squared = sum_r * sum_r + p.e[i] * p.e[i];
      const double m2_squared = sum_r * sum_r + s_[i] * s_[i];
      m1[i] = std::sqrt(m1_squared);
      m2[i] = std::sqrt(m2_squared);
      r1[i] = p.d[i] * p.d[i] + p.e[i] * p.e[i];
      r2[i] = p.d[i] * p.d[i] + s_[i] * s_[i];
      // A ring of radius 0, or a field point on the axis: k = 0.
      const bool ring = rp * p.r[i] > 0.0;
      c1[i] = ring ? r1[i] / m1_squared : 1.0;
      c2[i] = ring ? r2[i] / m2_squared : 1.0;
    }
    PointValues big_k1{}, big_e1{}, big_k2{}, big_e2{};
    complete_elliptic_points(c1, big_k1, big_e1, n);
    complete_elliptic_points(c2, big_k2, big_e2, n);
    if (wanted.potential)
      for (int i = 0; i < n; ++i) g_c[i] = p.r[i] * (big_k1[i] / m1[i] - big_k2[i] / m2[i]);
    if (wanted.field)
      for (int i = 0; i < n; ++i) {
        g_b[i] = p.r[i] * (p.e[i] * big_e1[i] / (m1[i] * r1[i]) - s_[i] * big_e2[i] / (m2[i] * r2[i]));
        const double rr = -p.d[i] * (p.r[i] + rp);  // r'^2 - rP^2
        g_a[i] = p.r[i] * ((big_k1[i] - (rr + p.e[i] * p.e[i]) * big_e1[i] / r1[i]) / m1[i] -
                           (big_k2[i] - (rr + s_[i] * s_[i]) * big_e2[i] / r2[i]) / m2[i]);
      }
    potential_norm = pi * length;
    z_norm = pi * length;
    r_norm = 2.0 * pi * rp * length;
  } else {
    PointValues r1{}, r2{};
    for (int i = 0; i < n; ++i) {
      const double s_ = zp + p.z[i];
      r1[i] = p.d[i] * p.d[i] + p.e[i] * p.e[i];
      r2[i] = p.d[i] * p.d[i] + s_ * s_;
    }
    if (wanted.potential)
      for (int i = 0; i < n; ++i) g_c[i] = std::log(r2[i] / r1[i]);
    if (wanted.field)
      for (int i = 0; i < n; ++i) {
        const double s_ = zp + p.z[i];
        g_a[i] = p.d[i] * (1.0 / r1[i] - 1.0 / r2[i]);
        g_b[i] = p.e[i] / r1[i] - s_ / r2[i];
      }
    potential_norm = 4.0 * pi * length;
    z_norm = 2.0 * pi * length;
    r_norm = 2.0 * pi * length;
  }

  // The weighted sums, in point order, then the interval's factor.
  double c_start = 0.0, c_end = 0.0, a_start = 0.0, a_end = 0.0, b_start = 0.0, b_end = 0.0;
  for (int i = 0; i < n; ++i) {
    c_start += g_c[i] * p.w_start[i];
    c_end += g_c[i] * p.w_end[i];
    a_start += g_a[i] * p.w_start[i];
    a_end += g_a[i] * p.w_end[i];
    b_start += g_b[i] * p.w_start[i];
    b_end += g_b[i] * p.w_end[i];
  }
  ElementCoefficients out;
  if (wanted.potential) {
    out.potential.c_s = sign * (c_start * p.factor) / potential_norm;
    out.potential.c_e = sign * (c_end * p.factor) / potential_norm;
  }
  if (wanted.field) {
    out.field.b_s = sign * (b_start * p.factor) / z_norm;
    out.field.b_e = sign * (b_end * p.factor) / z_norm;
    if (m.geometry != Geometry::axisymmetric || radial) {
      out.field.a_s = sign * (a_start * p.factor) / r_norm;
      out.field.a_e = sign * (a_end * p.factor) / r_norm;
    }
  }
  return out;
}

// The field kernel on `count` equal sub-intervals of the plain rule, for
// field points close to (but not at an end of) the element.
FieldCoefficients subdivided_field_kernel(const ProblemModel& m, double rp, double zp, int s, int e,
                                          const ConstantTables& tables, int count) {
  const ParameterRange range = element_parameter_range(m, s, e);
  const double t0 = range.t0, t1 = range.t1;
  const double length = t1 - t0;
  const ElementShape shape = element_shape(m, s, t0);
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

}  // namespace

PotentialCoefficients potential_kernel(const ProblemModel& m, double r_p, double z_p, int s, int e,
                                       const ConstantTables& tables) {
  const double rp = field_point_r(m, r_p);
  const SingularEnd at = singular_end(m, rp, z_p, s, e);
  return staged_kernels(m, rp, z_p, s, e, at, tables, Wanted{true, false}).potential;
}

FieldCoefficients field_kernel(const ProblemModel& m, double r_p, double z_p, int s, int e,
                               const ConstantTables& tables, int integration_mode) {
  const double rp = field_point_r(m, r_p);
  const SingularEnd at = singular_end(m, rp, z_p, s, e);
  const int count = subinterval_count(integration_mode);
  if (count != 1 && at == SingularEnd::none) return subdivided_field_kernel(m, rp, z_p, s, e, tables, count);
  return staged_kernels(m, rp, z_p, s, e, at, tables, Wanted{false, true}).field;
}

ElementCoefficients element_kernels(const ProblemModel& m, double r_p, double z_p, int s, int e,
                                    const ConstantTables& tables, int integration_mode) {
  const double rp = field_point_r(m, r_p);
  const SingularEnd at = singular_end(m, rp, z_p, s, e);
  const int count = subinterval_count(integration_mode);
  if (count != 1 && at == SingularEnd::none)
    return {potential_kernel(m, r_p, z_p, s, e, tables), subdivided_field_kernel(m, rp, z_p, s, e, tables, count)};
  return staged_kernels(m, rp, z_p, s, e, at, tables, Wanted{true, true});
}

void prepare_element_rules(const ProblemModel& m, ConstantTables& tables) {
  tables.element_rules.clear();
  tables.element_rules.resize(std::size_t(std::max(m.last_node + 1, 0)));
  for (int b = 0; b <= m.last_boundary; ++b) {
    const int first = boundary_first_node(m, b);
    const int last_element = boundary_last_element(m, b);
    for (int s = first; s <= last_element; ++s) {
      const int e = (boundary_is_closed(m, b) && s == last_element) ? first : s + 1;
      const ParameterRange range = element_parameter_range(m, s, e);
      tables.element_rules[std::size_t(s)] = element_rule(element_shape(m, s, range.t0), range.t0, range.t1, tables);
    }
  }
}
