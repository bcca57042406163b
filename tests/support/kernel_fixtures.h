// Hand-built one-element problems for the coefficient kernels, and an
// independent reference: the potential and field of the element's linear
// charge computed by brute force (planar: line charges; axisymmetric:
// point charges summed around the ring), each with its negative image below
// the plane z = 0.
#pragma once

#include <cmath>

#include "solver/problem/problem_model.h"

namespace kernel_fixtures {

inline const double pi = 4.0 * std::atan(1.0);

// One open boundary holding one element from node 0 to node 1.
inline ProblemModel one_element_model(int geometry) {
  ProblemModel m;
  m.geometry = geometry == 1 ? Geometry::axisymmetric : Geometry::planar;
  m.last_boundary = 0;
  m.last_node = 1;
  ensure_boundary_capacity(m, 0);
  ensure_node_capacity(m, 1);
  m.boundary_type[0] = BoundaryKind::known_potential;
  m.boundary_closed[0] = 0;
  m.segment_count[0] = 1;
  m.last_junction[0] = -1;
  m.boundary_node_range = {0, 0, 1};
  resize_after_reading(m);
  return m;
}

// Straight element from (r0, z0) to (r1, z1), described the way the
// discretization does: parameter r along r, z otherwise.
inline ProblemModel straight_element(int geometry, double r0, double z0, double r1, double z1) {
  ProblemModel m = one_element_model(geometry);
  m.node_r[0] = r0, m.node_z[0] = z0, m.node_r[1] = r1, m.node_z[1] = z1;
  m.element_type[0] = m.element_type[1] = ElementKind::straight;
  double angle = 0.0;
  if (z0 == z1) {
    m.node_param[0] = r0, m.node_param[1] = r1;
  } else {
    m.node_param[0] = z0, m.node_param[1] = z1;
    angle = r0 == r1 ? static_cast<double>(pi / 2.0) : static_cast<double>(std::atan2(double(z1) - z0, double(r1) - r0));
  }
  m.element_angle[0] = m.element_angle[1] = angle;
  return m;
}

// Elliptic arc element from angle t0 to t1 (rad) of the ellipse with centre
// (rc, zc) and semi-axes a (along r) and b (along z).
inline ProblemModel arc_element(int geometry, double rc, double zc, double a, double b, double t0, double t1) {
  ProblemModel m = one_element_model(geometry);
  for (int n : {0, 1}) {
    const double t = n == 0 ? t0 : t1;
    m.node_r[n] = static_cast<double>(rc + a * std::cos(t));
    m.node_z[n] = static_cast<double>(zc + b * std::sin(t));
    m.element_type[n] = ElementKind::arc;
    m.element_rc[n] = rc, m.element_zc[n] = zc, m.element_a[n] = a, m.element_b[n] = b;
  }
  m.node_param[0] = t0, m.node_param[1] = t1;
  return m;
}

struct Reference {
  double c_s = 0, c_e = 0, a_s = 0, a_e = 0, b_s = 0, b_e = 0;
};

// Point of element 0 of m at parameter t, in double.
inline void element_point(const ProblemModel& m, double t, double& r, double& z) {
  if (m.element_type[0] == ElementKind::arc) {
    r = m.element_rc[0] + m.element_a[0] * std::cos(t);
    z = m.element_zc[0] + m.element_b[0] * std::sin(t);
  } else if (m.node_z[0] == m.node_z[1]) {
    r = t, z = m.node_z[0];
  } else {
    const double f = (t - m.node_param[0]) / (double(m.node_param[1]) - m.node_param[0]);
    r = m.node_r[0] + f * (double(m.node_r[1]) - m.node_r[0]);
    z = t;
  }
}

// Brute-force coefficients of element 0 at (rp, zp): midpoint rule with
// `steps` points along the element (arc length from the point positions)
// and, axisymmetric, `turns` points around the ring.
inline Reference reference_coefficients(const ProblemModel& m, double rp, double zp, int steps = 2000,
                                        int turns = 360) {
  const double t0 = m.node_param[0], t1 = m.node_param[1];
  Reference out;
  const double dt = (t1 - t0) / steps;
  for (int i = 0; i < steps; ++i) {
    const double t = t0 + (i + 0.5) * dt;
    double r = 0, z = 0, ra = 0, za = 0, rb = 0, zb = 0;
    element_point(m, t, r, z);
    element_point(m, t - 0.5 * dt, ra, za);
    element_point(m, t + 0.5 * dt, rb, zb);
    const double ds = std::hypot(rb - ra, zb - za);
    const double ws = (t1 - t) / (t1 - t0), we = (t - t0) / (t1 - t0);
    double phi = 0, er = 0, ez = 0;
    if (m.geometry == Geometry::axisymmetric) {
      // Ring of charge 2 pi r ds (over eps0), as point charges r ds dpsi.
      const double dpsi = 2.0 * pi / turns;
      for (int k = 0; k < turns; ++k) {
        const double psi = (k + 0.5) * dpsi;
        const double x = rp - r * std::cos(psi), y = -r * std::sin(psi);
        for (const double sign : {1.0, -1.0}) {
          const double dz = zp - sign * z;
          const double d = std::sqrt(x * x + y * y + dz * dz);
          const double q = sign * r * dpsi / (4.0 * pi);
          phi += q / d;
          er += q * x / (d * d * d);
          ez += q * dz / (d * d * d);
        }
      }
    } else {
      for (const double sign : {1.0, -1.0}) {
        const double dx = rp - r, dz = zp - sign * z;
        const double d2 = dx * dx + dz * dz;
        const double q = sign / (2.0 * pi);
        phi += -q * 0.5 * std::log(d2);
        er += q * dx / d2;
        ez += q * dz / d2;
      }
    }
    out.c_s += phi * ws * ds, out.c_e += phi * we * ds;
    out.a_s += er * ws * ds, out.a_e += er * we * ds;
    out.b_s += ez * ws * ds, out.b_e += ez * we * ds;
  }
  return out;
}

}  // namespace kernel_fixtures
