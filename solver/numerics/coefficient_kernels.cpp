#include "solver/numerics/coefficient_kernels.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

const double pi = 4.0 * std::atan(1.0);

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

// Source point on the element at parameter t and the arc length per unit t.
struct SourcePoint {
  double r = 0.0;
  double z = 0.0;
  double length_factor = 0.0;
};

// What is constant along one element while its Gauss points are visited.
struct ElementShape {
  int type = 1;         // 1 straight, 2 elliptic arc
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
  shape.clamp_to_axis = m.geometry == 1;
  if (shape.type == 2) {
    shape.rc = m.element_rc[s];
    shape.zc = m.element_angle_zc[s];
    shape.a = m.element_a[s];
    shape.b = m.element_b[s];
    return shape;
  }
  const double alpha = m.element_angle_zc[s];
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
  if (shape.type == 2) {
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

// Visits the Gauss points of the element split into `count` equal
// sub-intervals and returns the weighted sums of the integrand values times
// the length factor times the two shape weights (t1 - t) and (t - t0), each
// sub-interval's sum multiplied by its half-width. The integrand returns
// `Values` (a small record of doubles with += and *=).
template <class Values, class Integrand>
void integrate_element(const ElementShape& shape, double t0, double t1, int count, const ConstantTables& tables,
                       Integrand&& integrand, Values& start_total, Values& end_total) {
  const double h = (t1 - t0) / count;
  for (int k = 1; k <= count; ++k) {
    const double a = t0 + (k - 1) * h;
    const double b = a + h;
    const double half_width = (b - a) / 2.0;
    const double centre = (a + b) / 2.0;
    Values start_sum{}, end_sum{};
    for (int i = 0; i < gauss_point_count; ++i) {
      const double t = half_width * double(tables.gauss_abscissas[i]) + centre;
      const SourcePoint p = source_point(shape, t);
      const double weight = double(tables.gauss_weights[i]) * p.length_factor;
      const Values g = integrand(p);
      start_sum.add(g, weight * (t1 - t));
      end_sum.add(g, weight * (t - t0));
    }
    start_total.add(start_sum, half_width);
    end_total.add(end_sum, half_width);
  }
}

struct PotentialSum {
  double c = 0.0;
  void add(const PotentialSum& o, double w) { c += o.c * w; }
};

struct FieldSum {
  double a = 0.0;  // r component
  double b = 0.0;  // z component
  void add(const FieldSum& o, double w) {
    a += o.a * w;
    b += o.b * w;
  }
};

// The field point as the kernels see it: on the axis if an axisymmetric
// point lies left of it.
double field_point_r(const ProblemModel& m, double r_p) {
  return (m.geometry == 1 && r_p < 0.0) ? 0.0 : double(r_p);
}

}  // namespace

ParameterRange element_parameter_range(const ProblemModel& m, int s, int e) {
  const double t0 = m.node_param[s];
  double t1 = m.node_param[e];
  for (int b = 0; b <= m.last_boundary && b < static_cast<int>(m.junction_element.size()); ++b) {
    const auto& elements = m.junction_element[b];
    const int last = std::min<int>(m.last_junction[b], static_cast<int>(elements.size()) - 1);
    for (int j = 0; j <= last; ++j)
      if (elements[j] == s) t1 = m.junction_param[b][j];
  }
  if (m.element_type[s] == 2) {
    if (t0 >= 1.5 * pi && t0 < 2.0 * pi && t1 >= 0.0 && t1 < t0 && t1 < pi / 2.0)
      t1 = static_cast<double>(double(t1) + 2.0 * pi);
    if (t0 < pi / 2.0 && std::fabs(double(t1) - 2.0 * pi) < arc_wrap_tolerance) t1 = 0.0;
    if (t0 > 1.5 * pi && std::fabs(double(t1)) < arc_wrap_tolerance) t1 = static_cast<double>(2.0 * pi);
  }
  return {double(t0), double(t1)};
}

PotentialCoefficients potential_kernel(const ProblemModel& m, double r_p, double z_p, int s, int e,
                                       const ConstantTables& tables) {
  const ParameterRange range = element_parameter_range(m, s, e);
  const double t0 = range.t0, t1 = range.t1;
  const double length = t1 - t0;
  const ElementShape shape = element_shape(m, s, t0);
  const double rp = field_point_r(m, r_p);
  const double zp = z_p;

  PotentialSum start{}, end{};
  double normalisation = 0.0;
  if (m.geometry == 1) {
    const double sqrt_rp = std::sqrt(rp);
    integrate_element(shape, t0, t1, 1, tables, [&](const SourcePoint& p) {
      const double e_ = zp - p.z, s_ = zp + p.z;
      const double sum_r = p.r + rp;
      const double m1 = std::sqrt(sum_r * sum_r + e_ * e_);
      const double m2 = std::sqrt(sum_r * sum_r + s_ * s_);
      double k1 = 0.0, k2 = 0.0;
      if (rp * p.r > 0.0) {
        const double root = 2.0 * sqrt_rp * std::sqrt(p.r);
        k1 = root / m1;
        k2 = root / m2;
      }
      const double big_k1 = elliptic_k(tables, k1), big_k2 = elliptic_k(tables, k2);
      return PotentialSum{p.r * (big_k1 / m1 - big_k2 / m2)};
    }, start, end);
    normalisation = pi * length;
  } else {
    integrate_element(shape, t0, t1, 1, tables, [&](const SourcePoint& p) {
      const double d = rp - p.r, e_ = zp - p.z, s_ = zp + p.z;
      return PotentialSum{std::log((d * d + s_ * s_) / (d * d + e_ * e_))};
    }, start, end);
    normalisation = 4.0 * pi * length;
  }
  const double sign = t1 < t0 ? -1.0 : 1.0;
  return {static_cast<double>(sign * start.c / normalisation), static_cast<double>(sign * end.c / normalisation)};
}

FieldCoefficients field_kernel(const ProblemModel& m, double r_p, double z_p, int s, int e,
                               const ConstantTables& tables, int integration_mode) {
  const ParameterRange range = element_parameter_range(m, s, e);
  const double t0 = range.t0, t1 = range.t1;
  const double length = t1 - t0;
  const ElementShape shape = element_shape(m, s, t0);
  const int count = subinterval_count(integration_mode);
  const double rp = field_point_r(m, r_p);
  const double zp = z_p;
  const double sign = t1 < t0 ? -1.0 : 1.0;

  FieldSum start{}, end{};
  FieldCoefficients out;
  if (m.geometry == 1) {
    // On the axis the radial field vanishes by symmetry (and 1/rP below has no value).
    const bool radial = std::fabs(rp) > axis_radius * m.size;
    const double sqrt_rp = std::sqrt(rp);
    integrate_element(shape, t0, t1, count, tables, [&](const SourcePoint& p) {
      const double d = rp - p.r, e_ = zp - p.z, s_ = zp + p.z;
      const double sum_r = p.r + rp;
      const double m1 = std::sqrt(sum_r * sum_r + e_ * e_);
      const double m2 = std::sqrt(sum_r * sum_r + s_ * s_);
      const double r1 = d * d + e_ * e_;
      const double r2 = d * d + s_ * s_;
      double k1 = 0.0, k2 = 0.0;
      if (rp * p.r > 0.0) {
        const double root = 2.0 * sqrt_rp * std::sqrt(p.r);
        k1 = root / m1;
        k2 = root / m2;
      }
      const double e1 = elliptic_e(tables, k1), e2 = elliptic_e(tables, k2);
      FieldSum g;
      g.b = p.r * (e_ * e1 / (m1 * r1) - s_ * e2 / (m2 * r2));
      if (radial) {
        const double big_k1 = elliptic_k(tables, k1), big_k2 = elliptic_k(tables, k2);
        const double rr = p.r * p.r - rp * rp;
        g.a = p.r * ((big_k1 - (rr + e_ * e_) * e1 / r1) / m1 - (big_k2 - (rr + s_ * s_) * e2 / r2) / m2);
      }
      return g;
    }, start, end);
    const double z_norm = pi * length;
    out.b_s = static_cast<double>(sign * start.b / z_norm);
    out.b_e = static_cast<double>(sign * end.b / z_norm);
    if (radial) {
      const double r_norm = 2.0 * pi * rp * length;
      out.a_s = static_cast<double>(sign * start.a / r_norm);
      out.a_e = static_cast<double>(sign * end.a / r_norm);
    }
  } else {
    // Planar x is an ordinary coordinate: the x field is formed everywhere.
    integrate_element(shape, t0, t1, count, tables, [&](const SourcePoint& p) {
      const double d = rp - p.r, e_ = zp - p.z, s_ = zp + p.z;
      const double r1 = d * d + e_ * e_;
      const double r2 = d * d + s_ * s_;
      return FieldSum{d * (1.0 / r1 - 1.0 / r2), e_ / r1 - s_ / r2};
    }, start, end);
    const double norm = 2.0 * pi * length;
    out.a_s = static_cast<double>(sign * start.a / norm);
    out.a_e = static_cast<double>(sign * end.a / norm);
    out.b_s = static_cast<double>(sign * start.b / norm);
    out.b_e = static_cast<double>(sign * end.b / norm);
  }
  return out;
}

namespace {

using PointValues = std::array<double, gauss_point_count>;

// K(k) and E(k) at the 16 points, rounded to double as elliptic_k and
// elliptic_e round them.
void elliptic_at_points(const ConstantTables& tables, const PointValues& k, PointValues& big_k, PointValues& big_e) {
  PointValues m1{}, log_m1{};
  for (int i = 0; i < gauss_point_count; ++i) m1[i] = 1.0 - k[i] * k[i];
  for (int i = 0; i < gauss_point_count; ++i) log_m1[i] = m1[i] > 0.0 ? std::log(m1[i]) : 0.0;
  for (int i = 0; i < gauss_point_count; ++i) {
    const bool inside = m1[i] > 0.0;
    big_k[i] = inside ? double(static_cast<double>(elliptic_polynomial(tables.ellip_k_a, tables.ellip_k_b, m1[i], log_m1[i])))
                      : double(elliptic_k_limit);
    big_e[i] = inside ? double(static_cast<double>(elliptic_polynomial(tables.ellip_e_a, tables.ellip_e_b, m1[i], log_m1[i])))
                      : double(elliptic_e_limit);
  }
}

}  // namespace

ElementCoefficients element_kernels(const ProblemModel& m, double r_p, double z_p, int s, int e,
                                    const ConstantTables& tables, int integration_mode) {
  if (subinterval_count(integration_mode) != 1)
    return {potential_kernel(m, r_p, z_p, s, e, tables), field_kernel(m, r_p, z_p, s, e, tables, integration_mode)};

  const ParameterRange range = element_parameter_range(m, s, e);
  const double t0 = range.t0, t1 = range.t1;
  const double length = t1 - t0;
  const ElementShape shape = element_shape(m, s, t0);
  const double rp = field_point_r(m, r_p);
  const double zp = z_p;
  const double sign = t1 < t0 ? -1.0 : 1.0;

  // The one interval exactly as integrate_element forms it.
  const int count = 1;
  const double h = (t1 - t0) / count;
  const double a = t0 + (1 - 1) * h;
  const double b = a + h;
  const double half_width = (b - a) / 2.0;
  const double centre = (a + b) / 2.0;

  // Stage 1: parameters, source points, weights and shape weights.
  PointValues rs{}, zs{}, weight{}, w_start{}, w_end{};
  for (int i = 0; i < gauss_point_count; ++i) {
    const double t = half_width * double(tables.gauss_abscissas[i]) + centre;
    const SourcePoint p = source_point(shape, t);
    rs[i] = p.r;
    zs[i] = p.z;
    weight[i] = double(tables.gauss_weights[i]) * p.length_factor;
    w_start[i] = weight[i] * (t1 - t);
    w_end[i] = weight[i] * (t - t0);
  }

  // Stage 2: the integrands at every point.
  PointValues g_c{}, g_a{}, g_b{};
  bool radial = true;
  double potential_norm = 0.0, z_norm = 0.0, r_norm = 0.0;
  if (m.geometry == 1) {
    radial = std::fabs(rp) > axis_radius * m.size;
    const double sqrt_rp = std::sqrt(rp);
    PointValues d{}, e_{}, s_{}, m1{}, m2{}, r1{}, r2{}, k1{}, k2{};
    for (int i = 0; i < gauss_point_count; ++i) {
      d[i] = rp - rs[i];
      e_[i] = zp - zs[i];
      s_[i] = zp + zs[i];
      const double sum_r = rs[i] + rp;
      m1[i] = std::sqrt(sum_r * sum_r + e_[i] * e_[i]);
      m2[i] = std::sqrt(sum_r * sum_r + s_[i] * s_[i]);
      r1[i] = d[i] * d[i] + e_[i] * e_[i];
      r2[i] = d[i] * d[i] + s_[i] * s_[i];
    }
    for (int i = 0; i < gauss_point_count; ++i) {
      const bool ring = rp * rs[i] > 0.0;
      const double root = ring ? 2.0 * sqrt_rp * std::sqrt(rs[i]) : 0.0;
      k1[i] = ring ? root / m1[i] : 0.0;
      k2[i] = ring ? root / m2[i] : 0.0;
    }
    PointValues big_k1{}, big_e1{}, big_k2{}, big_e2{};
    elliptic_at_points(tables, k1, big_k1, big_e1);
    elliptic_at_points(tables, k2, big_k2, big_e2);
    for (int i = 0; i < gauss_point_count; ++i) {
      g_c[i] = rs[i] * (big_k1[i] / m1[i] - big_k2[i] / m2[i]);
      g_b[i] = rs[i] * (e_[i] * big_e1[i] / (m1[i] * r1[i]) - s_[i] * big_e2[i] / (m2[i] * r2[i]));
      const double rr = rs[i] * rs[i] - rp * rp;
      g_a[i] = rs[i] * ((big_k1[i] - (rr + e_[i] * e_[i]) * big_e1[i] / r1[i]) / m1[i] -
                        (big_k2[i] - (rr + s_[i] * s_[i]) * big_e2[i] / r2[i]) / m2[i]);
    }
    potential_norm = pi * length;
    z_norm = pi * length;
    r_norm = 2.0 * pi * rp * length;
  } else {
    for (int i = 0; i < gauss_point_count; ++i) {
      const double d = rp - rs[i], e_ = zp - zs[i], s_ = zp + zs[i];
      const double r1 = d * d + e_ * e_;
      const double r2 = d * d + s_ * s_;
      g_c[i] = std::log((d * d + s_ * s_) / (d * d + e_ * e_));
      g_a[i] = d * (1.0 / r1 - 1.0 / r2);
      g_b[i] = e_ / r1 - s_ / r2;
    }
    potential_norm = 4.0 * pi * length;
    z_norm = 2.0 * pi * length;
    r_norm = 2.0 * pi * length;
  }

  // Stage 3: the weighted sums, in point order.
  double c_start = 0.0, c_end = 0.0, a_start = 0.0, a_end = 0.0, b_start = 0.0, b_end = 0.0;
  for (int i = 0; i < gauss_point_count; ++i) {
    c_start += g_c[i] * w_start[i];
    c_end += g_c[i] * w_end[i];
    a_start += g_a[i] * w_start[i];
    a_end += g_a[i] * w_end[i];
    b_start += g_b[i] * w_start[i];
    b_end += g_b[i] * w_end[i];
  }
  // Each total as integrate_element adds the interval's sum to zero.
  double c_start_total = 0.0, c_end_total = 0.0, a_start_total = 0.0, a_end_total = 0.0, b_start_total = 0.0,
         b_end_total = 0.0;
  c_start_total += c_start * half_width;
  c_end_total += c_end * half_width;
  a_start_total += a_start * half_width;
  a_end_total += a_end * half_width;
  b_start_total += b_start * half_width;
  b_end_total += b_end * half_width;

  ElementCoefficients out;
  out.potential.c_s = static_cast<double>(sign * c_start_total / potential_norm);
  out.potential.c_e = static_cast<double>(sign * c_end_total / potential_norm);
  out.field.b_s = static_cast<double>(sign * b_start_total / z_norm);
  out.field.b_e = static_cast<double>(sign * b_end_total / z_norm);
  if (m.geometry != 1 || radial) {
    out.field.a_s = static_cast<double>(sign * a_start_total / r_norm);
    out.field.a_e = static_cast<double>(sign * a_end_total / r_norm);
  }
  return out;
}
