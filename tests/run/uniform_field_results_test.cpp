// Solved problems in a uniform external field: the reported node results and
// free-point values carry the external field exactly once, on dielectric and
// conductor boundaries alike.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

using namespace test_support;

const double pi = 4.0 * std::atan(1.0);

// One node's record of "norvex.rsl": potential, er1, ez1, en1, et1, er2,
// ez2, en2, et2 (real parts; the fields are d.c.).
struct NodeRecord {
  double potential, er1, ez1, en1, et1, er2, ez2, en2, et2;
};

std::vector<NodeRecord> read_node_results(const std::string& text) {
  std::vector<NodeRecord> nodes;
  std::size_t at = text.find('\n') + 1;  // past the maximum-stress node
  double values[9];
  for (;;) {
    for (double& v : values) {
      double re = 0, im = 0;
      int used = 0;
      if (std::sscanf(text.c_str() + at, "%lf%lf%n", &re, &im, &used) != 2) return nodes;
      at += static_cast<std::size_t>(used);
      v = re;
    }
    nodes.push_back({values[0], values[1], values[2], values[3], values[4], values[5], values[6], values[7],
                     values[8]});
  }
}

TEST(UniformFieldResults, dielectric_sphere_in_a_uniform_field_matches_the_analytic_fields) {
  // A sphere of relative permittivity 4 and radius 1 in vacuum, centre 20
  // radii above the plane (the plane's influence is below 1e-4), in
  // E0 = 1000 V/m along z. Inside, the field is uniform, 3 E0 / (eps + 2);
  // outside at the surface the normal field is eps times the inner one, and
  // the tangential field is continuous. The contour runs from the lowest to
  // the highest point, so side 1 (to its right) is the outside.
  const double e0 = 1000.0, eps = 4.0, centre = 20.0;
  ScratchDir dir;
  write_file(dir / "norvex.in", "0 1 0 1000.0\n1\n2\n0 1 1.0 4.0\n4 60 0.0 20.0 1.0 1.0 -90.0 90.0\n");
  write_file(dir / "fnam.in", "inner outer\n");
  const auto run = run_program(ferrinl_path(), {"-1"}, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<NodeRecord> nodes = read_node_results(read_file(dir / "norvex.rsl"));
  ASSERT_EQ(nodes.size(), 61u);

  const double inner = 3.0 * e0 / (eps + 2.0);
  // Twice the largest discretization error of 60 linear elements (at the
  // poles): 0.6 V in the potential, 0.7 % of E0 in the field.
  const double potential_tol = 1.5, field_tol = 0.015 * e0;
  for (int n = 0; n <= 60; ++n) {
    const double t = (-90.0 + 3.0 * n) * pi / 180.0;
    const double nr = std::cos(t), nz = std::sin(t);  // outward normal; nz is cos of the polar angle
    const NodeRecord& got = nodes[n];
    // The potential is continuous: inside it is -inner (z - centre) - E0 centre.
    EXPECT_NEAR(got.potential, -inner * nz - e0 * centre, potential_tol) << "node " << n;
    EXPECT_NEAR(got.er2, 0.0, field_tol) << "node " << n;
    EXPECT_NEAR(got.ez2, inner, field_tol) << "node " << n;
    const double jump = (eps - 1.0) * inner * nz;  // outer minus inner normal field
    EXPECT_NEAR(got.er1, jump * nr, field_tol) << "node " << n;
    EXPECT_NEAR(got.ez1, inner + jump * nz, field_tol) << "node " << n;
  }
}

TEST(UniformFieldResults, conductor_in_a_uniform_field_reports_its_own_potential) {
  // The sphere at 100 V above the plane in E0 = 50 V/m: in the total field
  // every node of the conductor, and its interior, is at 100 V.
  ScratchDir dir;
  write_file(dir / "norvex.in", "0 1 0 50.0\n1\n1\n0 1 100.0\n4 60 0.0 2.0 1.0 1.0 -90.0 90.0\n");
  write_file(dir / "fnam.in", "sphere_s1 sphere_s2\n");
  const auto solved = run_program(ferrinl_path(), {"-1"}, dir.path());
  ASSERT_EQ(solved.status, 0) << solved.err;
  const std::vector<NodeRecord> nodes = read_node_results(read_file(dir / "norvex.rsl"));
  ASSERT_EQ(nodes.size(), 61u);
  for (std::size_t n = 0; n < nodes.size(); ++n) EXPECT_NEAR(nodes[n].potential, 100.0, 1e-3) << "node " << n;

  const auto inside = run_program(ferrinl_path(), {"1"}, dir.path(), "0.3 2.2\nn\n");
  ASSERT_EQ(inside.status, 0) << inside.err;
  double potential = 0, er = 0, ez = 0;
  const auto at = inside.out.find("\nPot = ");
  ASSERT_NE(at, std::string::npos) << inside.out;
  ASSERT_EQ(std::sscanf(inside.out.c_str() + at, "\nPot = %lf  Er = %lf  Ez = %lf", &potential, &er, &ez), 3);
  // Discretization error inside: about 0.01 V and 0.005 V/m.
  EXPECT_NEAR(potential, 100.0, 0.05);
  EXPECT_NEAR(std::hypot(er, ez), 0.0, 0.05);
}

}  // namespace
