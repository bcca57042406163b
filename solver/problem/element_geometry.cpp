#include "solver/problem/element_geometry.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "solver/base/physical_constants.h"

namespace {

// A straight element within this of 0 (or pi/2) runs along r (or along z),
// and its parameter is that coordinate itself.
constexpr double axis_direction_tolerance = axis_parallel_angle;

// 8-point Gauss-Legendre rule on [-1, 1]: abscissas +-x[k], weights w[k].
constexpr double gauss8_x[4] = {0.1834346424956498049, 0.5255324099163289858, 0.7966664774136267396,
                                0.9602898564975362317};
constexpr double gauss8_w[4] = {0.3626837833783619830, 0.3137066458778872873, 0.2223810344533744706,
                                0.1012285362903762592};
// The arc length of an ellipse is refined until halving the panels changes
// it by less than this fraction: near the round-off of the sum.
constexpr double length_tolerance = 1e-14;
// Halvings at most: panels of 2^-40 of the element are far below any
// element that the contour checks let through.
constexpr int deepest_halving = 40;

double gauss8(const ElementShape& shape, double a, double b) {
  const double h = 0.5 * (b - a), m = 0.5 * (a + b);
  double sum = 0.0;
  for (int k = 0; k < 4; ++k)
    sum += gauss8_w[k] * (shape_speed(shape, m - h * gauss8_x[k]) + shape_speed(shape, m + h * gauss8_x[k]));
  return sum * h;
}

// Integral of |ds/dt| over [a, b], halving where the 8-point rule and its
// two halves disagree (an eccentric ellipse turns sharply at the ends of its
// long axis).
double adaptive_length(const ElementShape& shape, double a, double b, double whole, double total, int depth) {
  const double m = 0.5 * (a + b);
  const double left = gauss8(shape, a, m), right = gauss8(shape, m, b);
  if (depth >= deepest_halving || std::fabs(left + right - whole) <= length_tolerance * total) return left + right;
  return adaptive_length(shape, a, m, left, total, depth + 1) + adaptive_length(shape, m, b, right, total, depth + 1);
}

ElementDirection unit(double r, double z) {
  const double n = std::hypot(r, z);
  if (!(n > 0.0)) return {};
  return {r / n, z / n};
}

}  // namespace

ParameterRange element_range(const ProblemModel& m, int element) {
  assert(element >= 0 && std::size_t(element) < m.node_param.size());
  return {m.node_param[element], element_end(m, element).param};
}

ElementShape element_shape(const ProblemModel& m, int element) {
  assert(element >= 0 && std::size_t(element) < m.element_type.size());
  ElementShape shape;
  const ParameterRange range = element_range(m, element);
  shape.kind = m.element_type[element];
  shape.t0 = range.t0;
  shape.t1 = range.t1;
  shape.r_s = m.node_r[element];
  shape.z_s = m.node_z[element];
  switch (shape.kind) {
    case ElementKind::straight: {
      const double alpha = m.element_angle[element];
      if (std::fabs(alpha) < axis_direction_tolerance) {
        shape.line = LineParameter::r;
      } else if (std::fabs(alpha - pi / 2.0) < axis_direction_tolerance) {
        shape.line = LineParameter::z;
      } else {
        shape.line = LineParameter::sloped;
        shape.inverse_tan = 1.0 / std::tan(alpha);
        shape.sloped_speed = std::sqrt(shape.inverse_tan * shape.inverse_tan + 1.0);
      }
      break;
    }
    case ElementKind::arc:
      shape.rc = m.element_rc[element];
      shape.zc = m.element_zc[element];
      shape.a = m.element_a[element];
      shape.b = m.element_b[element];
      break;
  }
  return shape;
}

ElementDirection shape_tangent(const ElementShape& shape, double t) {
  // d(point)/dt, turned round where the element is travelled against t.
  const double sense = shape.t1 < shape.t0 ? -1.0 : 1.0;
  switch (shape.kind) {
    case ElementKind::straight:
      switch (shape.line) {
        case LineParameter::r: return unit(sense, 0.0);
        case LineParameter::z: return unit(0.0, sense);
        case LineParameter::sloped: return unit(sense * shape.inverse_tan, sense);
      }
      break;
    case ElementKind::arc: return unit(-sense * shape.a * std::sin(t), sense * shape.b * std::cos(t));
  }
  return {};
}

ElementDirection shape_normal(const ElementShape& shape, double t) {
  const ElementDirection tangent = shape_tangent(shape, t);
  return {tangent.z, -tangent.r};  // a quarter turn clockwise: the right-hand side
}

ElementPoint element_point(const ProblemModel& m, int element, double t) {
  return shape_point(element_shape(m, element), t);
}

double element_speed(const ProblemModel& m, int element, double t) {
  return shape_speed(element_shape(m, element), t);
}

ElementDirection element_tangent(const ProblemModel& m, int element, double t) {
  return shape_tangent(element_shape(m, element), t);
}

ElementDirection element_normal(const ProblemModel& m, int element, double t) {
  return shape_normal(element_shape(m, element), t);
}

double element_length(int i, const ProblemModel& m) {
  const ElementShape shape = element_shape(m, i);
  switch (shape.kind) {
    case ElementKind::straight: {
      const int e = element_end(m, i).node;
      const double dr = double(m.node_r[e]) - m.node_r[i];
      const double dz = double(m.node_z[e]) - m.node_z[i];
      return std::sqrt(dr * dr + dz * dz);
    }
    case ElementKind::arc: {
      const double a = shape.a, b = shape.b;
      const double sweep = std::fabs(shape.t1 - shape.t0);
      if (a == b) {
        // The share of the circumference pi (1.5 (a + b) - sqrt(a b)) = 2 pi a.
        const double circumference = pi * (1.5 * (a + b) - std::sqrt(a * b));
        return circumference * sweep / (2.0 * pi);
      }
      const double lo = std::min(shape.t0, shape.t1), hi = std::max(shape.t0, shape.t1);
      const double whole = gauss8(shape, lo, hi);
      return adaptive_length(shape, lo, hi, whole, std::fabs(whole), 0);
    }
  }
  return 0.0;
}

double element_parameter_of_point(const ProblemModel& m, int element, double r, double z) {
  const ElementShape shape = element_shape(m, element);
  switch (shape.kind) {
    case ElementKind::straight:
      switch (shape.line) {
        case LineParameter::r: return r;
        case LineParameter::z: return z;
        case LineParameter::sloped: {
          // The foot of the perpendicular along the direction (dr/dz, 1).
          const double along = (r - shape.r_s) * shape.inverse_tan + (z - shape.z_s);
          return shape.t0 + along / (shape.inverse_tan * shape.inverse_tan + 1.0);
        }
      }
      break;
    case ElementKind::arc: {
      // The ray from the centre through the point meets the ellipse at the
      // angle u with (a cos u, b sin u) along (r - rc, z - zc).
      double u = std::atan2(shape.a * (z - shape.zc), shape.b * (r - shape.rc));
      const double middle = 0.5 * (shape.t0 + shape.t1);
      u += 2.0 * pi * std::round((middle - u) / (2.0 * pi));
      return u;
    }
  }
  return 0.0;
}

bool junction_is_smooth(const ProblemModel& m, int node) {
  if (!is_junction_node(m, node)) return false;
  const int b = boundary_of_node(m, node);
  if (b < 0) return false;
  const int first = boundary_first_node(m, b);
  // The element ending at the node: the one before it, or at the first node
  // of a closed contour its closing element.
  int before = node - 1;
  if (node == first) {
    if (!boundary_is_closed(m, b)) return false;
    before = boundary_last_element(m, b);
  }
  if (node > boundary_last_element(m, b) || before < first) return false;
  const ElementShape in = element_shape(m, before), out = element_shape(m, node);
  const ElementDirection t_in = shape_tangent(in, in.t1), t_out = shape_tangent(out, out.t0);
  const double cross = t_in.r * t_out.z - t_in.z * t_out.r;
  const double dot = t_in.r * t_out.r + t_in.z * t_out.z;
  return std::fabs(std::atan2(cross, dot)) <= smooth_junction_angle;
}
