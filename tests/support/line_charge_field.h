// The exact field of a line charge above the grounded plane y = 0 (planar),
// as a field probe for the line tracers, and a circular electrode on one of
// its equipotentials as the problem the tracers start from.
//
// With the charge at (x0, h) and its image at (x0, -h) the potential is
// V = K ln(d2 / d1), d1 and d2 the distances from the charge and the image.
// Its equipotentials are the circles d2 / d1 = k, with centre
// (x0, h (k^2 + 1) / (k^2 - 1)) and radius 2 h k / (k^2 - 1); its field lines
// are the circles through the charge and its image, centred on y = 0.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "solver/evaluation/field_at_point.h"
#include "solver/problem/geometric_measures.h"
#include "solver/problem/problem_model.h"
#include "solver/run/read_problem.h"
#include "tests/support/test_support.h"

namespace line_charge {

struct Circle {
  double xc = 0.0, yc = 0.0, radius = 0.0;
};

struct Field {
  double x0 = 3.0;          // m, the charge
  double h = 2.0;           // m
  double k_electrode = 8.0; // d2 / d1 on the electrode's surface
  double v_electrode = 100.0;
  bool conductor_inside = false;  // inside the electrode: V = v_electrode, E = 0

  double scale() const { return v_electrode / std::log(k_electrode); }
  Circle equipotential(double v) const {
    const double k = std::exp(v / scale());
    return Circle{x0, h * (k * k + 1.0) / (k * k - 1.0), 2.0 * h * k / (k * k - 1.0)};
  }
  Circle electrode() const { return equipotential(v_electrode); }
  double potential(double x, double y) const {
    const double d1 = std::hypot(x - x0, y - h), d2 = std::hypot(x - x0, y + h);
    return scale() * std::log(d2 / d1);
  }
  bool inside_electrode(double x, double y) const {
    const Circle c = electrode();
    return std::hypot(x - c.xc, y - c.yc) < c.radius;
  }
  // -grad V
  void field(double x, double y, double& ex, double& ey) const {
    const double a1 = (x - x0) * (x - x0) + (y - h) * (y - h);
    const double a2 = (x - x0) * (x - x0) + (y + h) * (y + h);
    ex = scale() * ((x - x0) / a1 - (x - x0) / a2);
    ey = scale() * ((y - h) / a1 - (y + h) / a2);
  }
  PointField at(double r, double z) const {
    PointField f;
    f.r = r;
    f.z = z;
    if (conductor_inside && inside_electrode(r, z)) {
      f.potential = Complex{double(v_electrode), 0.0};
      return f;
    }
    double ex = 0, ey = 0;
    field(r, z, ex, ey);
    f.potential = Complex{double(potential(r, z)), 0.0};
    f.er1 = Complex{double(ex), 0.0};
    f.ez1 = Complex{double(ey), 0.0};
    f.peak1 = double(std::hypot(ex, ey));
    return f;
  }
};

// The electrode as a closed planar boundary of one full arc, counterclockwise
// (its normals point outward), read like any problem.
inline ProblemModel electrode_model(const Field& field, int elements) {
  const Circle c = field.electrode();
  char problem[256];
  std::snprintf(problem, sizeof problem, "0 0 0 0.0\n1\n1\n1 1 %.3f\n4 %d %.7f %.7f %.7f %.7f 0.0 360.0\n",
                field.v_electrode, elements, c.xc, c.yc, c.radius, c.radius);
  test_support::ScratchDir dir;
  test_support::WorkingDir here(dir.path());
  test_support::write_file(dir / "norvex.in", problem);
  ProblemModel model;
  read_problem(model, -1.0);
  resize_after_reading(model);
  return model;
}

// Normal angles per node in [0, 2 pi), as the boundary geometry stage forms them.
inline std::vector<double> normal_angles(const ProblemModel& model) {
  std::vector<double> angles(model.node_r.size(), 0.0);
  for (int i = 0; i <= model.last_node; ++i) {
    double n = node_normal_angle(i, model);
    if (n < 0.0) n += 8.0 * std::atan(1.0);
    angles[i] = double(n);
  }
  return angles;
}

}  // namespace line_charge
