// Small problems for the tests of the field evaluation: read from a tiny
// problem file, or built by hand where the reader's limits are in the way.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "solver/base/complex.h"
#include "solver/numerics/prepare_kernel_geometry.h"
#include "solver/problem/geometric_measures.h"
#include "solver/problem/problem_model.h"
#include "solver/run/read_problem.h"
#include "tests/support/test_support.h"

namespace evaluation_fixtures {

// An open dielectric boundary of four kinds of segment:
//   nodes 0-3  parallel to r at z = 0.5 from r = 0.2 (junction node 4 at r = 1),
//   nodes 4-5  perpendicular to r at r = 1 from z = 0.5 (junction node 6 at z = 1),
//   nodes 6-7  angled at 45 degrees from (1, 1) (junction node 8 at (1.5, 1.5)),
//   nodes 8-11 an arc about (1.5, 2), radius 0.5, from -90 to 0 degrees (end node 12 at (2, 2)).
inline const std::string mixed_interface =
    "0 0 0 0.0\n1\n2\n"
    "0 4 2.0 1.0\n"
    "1 4 0.5 0.2 1.0\n"
    "2 2 1.0 0.5 1.0\n"
    "3 2 1.0 45.0 1.0 1.5\n"
    "4 4 1.5 2.0 0.5 0.5 -90.0 0.0\n";

// The model of a problem file, read, sized and prepared for the kernels as a
// solving run does it.
inline ProblemModel read_model(const std::string& problem) {
  test_support::ScratchDir dir;
  test_support::WorkingDir here(dir.path());
  test_support::write_file(dir / "norvex.in", problem);
  ProblemModel model;
  read_problem(model, -1.0);
  resize_after_reading(model);
  prepare_kernel_geometry(model);
  return model;
}

// Normal angles per node in [0, 2 pi), as the boundary geometry stage forms them.
inline std::vector<double> normal_angles(const ProblemModel& model) {
  std::vector<double> angles(model.node_r.size(), 0.0);
  const double pi = 4.0 * std::atan(1.0);
  for (int i = 0; i <= model.last_node; ++i) {
    double n = node_normal_angle(i, model);
    if (n < 0.0) n += 2.0 * pi;
    angles[i] = static_cast<double>(n);
  }
  return angles;
}

// Densities (over eps0) per node: value(i) for the nodes, 0 in the margin.
template <class F>
std::vector<Complex> densities(const ProblemModel& model, F value) {
  std::vector<Complex> q(model.node_r.size());
  for (int i = 0; i <= model.last_node; ++i) q[i] = value(i);
  return q;
}

// n open boundaries of one straight element each, parallel to the r axis
// from r = 0 to r = 1 at heights 0.01 (b + 1); all of boundary type `type`.
inline ProblemModel stacked_lines(int n, int type) {
  ProblemModel m;
  m.geometry = Geometry::planar;
  m.last_boundary = n - 1;
  ensure_boundary_capacity(m, n - 1);
  m.last_node = 2 * n - 1;
  ensure_node_capacity(m, m.last_node);
  for (int b = 0; b < n; ++b) {
    m.boundary_type[b] = BoundaryKind(type);
    m.boundary_closed[b] = 0;
    m.segment_count[b] = 1;
    m.last_junction[b] = -1;
    m.boundary_node_range[3 * b] = 2 * b;
    m.boundary_node_range[3 * b + 1] = 2 * b;
    m.boundary_node_range[3 * b + 2] = 2 * b + 1;
    for (int k = 0; k < 2; ++k) {
      const int i = 2 * b + k;
      m.node_r[i] = double(k);
      m.node_z[i] = 0.01 * double(b + 1);
      m.node_param[i] = double(k);
      m.element_type[i] = ElementKind::straight;
      m.element_angle[i] = 0.0;
    }
  }
  resize_after_reading(m);
  return m;
}

}  // namespace evaluation_fixtures
