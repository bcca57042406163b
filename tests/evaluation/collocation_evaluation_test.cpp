#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "solver/evaluation/phasor_helpers.h"
#include "solver/numerics/constant_tables.h"
#include "solver/evaluation/evaluate_collocation_nodes.h"
#include "tests/support/evaluation_fixtures.h"

namespace {

using evaluation_fixtures::densities;
using evaluation_fixtures::normal_angles;
using evaluation_fixtures::read_model;

// Planar. Boundary 1, a conductor at 100 V: z = 0.2 from r = 0 to 0.6
// (nodes 0-2, corner node 3 at (0.6, 0.2)), then up r = 0.6 to z = 0.6
// (node 4, end node 5). Boundary 2, a dielectric interface starting on the
// conductor's end (node 6, a triple point with node 5): z = 0.6 to r = 1.2
// (nodes 6-8, corner node 9), then up r = 1.2 to z = 1 (node 10, end node 11).
std::string conductor_and_interface(const std::string& external_field) {
  return "0 0 0 " + external_field + "\n2\n1 2\n" +
         "0 2 100.0\n1 3 0.2 0.0 0.6\n2 2 0.6 0.2 0.6\n"
         "0 2 2.0 1.0\n1 3 0.6 0.6 1.2\n2 2 1.2 0.6 1.0\n";
}

struct Results {
  std::vector<Complex> potential, er1, ez1, en1, et1, er2, ez2, en2, et2;
  MaximumStress maximum;
  explicit Results(std::size_t n)
      : potential(n), er1(n), ez1(n), en1(n), et1(n), er2(n), ez2(n), en2(n), et2(n) {}
  CollocationResults spans() { return {potential, er1, ez1, en1, et1, er2, ez2, en2, et2}; }
};

Results evaluate(const ProblemModel& model, const std::vector<Complex>& q) {
  Results out(model.node_r.size());
  LocateTable scratch = make_locate_table();
  out.maximum = evaluate_collocation_nodes(model, q, model.external_field, normal_angles(model),
                                           make_constant_tables(), scratch, out.spans());
  return out;
}

double magnitude(Complex a) { return std::hypot(double(a.re), double(a.im)); }

TEST(CollocationEvaluation, smooth_dielectric_node_satisfies_the_jump_conditions) {
  const ProblemModel model = read_model(evaluation_fixtures::mixed_interface);
  const auto q = densities(model, [](int i) { return Complex{1.0 + 0.3 * double(i), 0.2 * double(i) - 1.0}; });
  const Results out = evaluate(model, q);
  // Corners (the junction nodes 4, 6, 8) take their field off the node.
  for (const int n : {0, 1, 2, 3, 5, 7, 9, 10, 11, 12}) {
    const double scale = 1e-5 * (magnitude(out.en1[n]) + magnitude(out.en2[n]) + magnitude(out.et1[n]) + 1.0);
    // The normal field jumps by the surface density (over eps0)...
    EXPECT_NEAR(out.en1[n].re - out.en2[n].re, q[n].re, scale) << "node " << n;
    EXPECT_NEAR(out.en1[n].im - out.en2[n].im, q[n].im, scale) << "node " << n;
    // ... and the tangential field is continuous.
    EXPECT_NEAR(out.et1[n].re, out.et2[n].re, scale) << "node " << n;
    EXPECT_NEAR(out.et1[n].im, out.et2[n].im, scale) << "node " << n;
  }
  // The corners too see a field on both sides, from points just off the node.
  for (const int n : {4, 6, 8}) EXPECT_GT(magnitude(out.er2[n]) + magnitude(out.ez2[n]), 0.0) << "node " << n;
}

TEST(CollocationEvaluation, smooth_conductor_node_adds_half_its_density_along_the_normal) {
  const ProblemModel model = read_model(conductor_and_interface("0.0"));
  const auto q = densities(model, [](int i) { return Complex{2.0 - 0.25 * double(i), 0.5}; });
  const Results out = evaluate(model, q);
  const std::vector<double> normal = normal_angles(model);
  const ConstantTables tables = make_constant_tables();
  for (const int n : {0, 1, 2, 4}) {
    const NodeSum sum = sum_at_node(model, n, q, tables);
    const double c = std::cos(normal[n]), s = std::sin(normal[n]);
    const double scale = 1e-5 * (magnitude(sum.er) + magnitude(sum.ez) + magnitude(q[n]));
    EXPECT_NEAR(out.en1[n].re, sum.er.re * c + sum.ez.re * s + q[n].re / 2.0, scale) << "node " << n;
    EXPECT_NEAR(out.en1[n].im, sum.er.im * c + sum.ez.im * s + q[n].im / 2.0, scale) << "node " << n;
    // (Node 0 ends an open contour: its tangential field is measured from
    // the fixed edge convention, SmoothNodeField.)
    if (n != 0) {
      EXPECT_NEAR(out.et1[n].re, sum.er.re * s - sum.ez.re * c, scale) << "node " << n;
    }
    EXPECT_EQ(out.potential[n].re, sum.potential.re) << "node " << n;
    // A conductor reports one side only.
    EXPECT_EQ(magnitude(out.er2[n]) + magnitude(out.ez2[n]) + magnitude(out.en2[n]), 0.0) << "node " << n;
  }
}

TEST(CollocationEvaluation, external_field_is_counted_once_at_every_node) {
  // Smooth, corner and triple-point nodes, on the conductor and on the
  // interface: with the charges unchanged, the external field E0 lowers
  // every potential by E0 z and raises every z component by E0, once.
  const ProblemModel plain = read_model(conductor_and_interface("0.0"));
  const ProblemModel model = read_model(conductor_and_interface("400.0"));
  const double e0 = 400.0;
  const auto q = densities(plain, [](int i) { return Complex{1.0 + 0.2 * double(i % 5), -0.5}; });
  const Results base = evaluate(plain, q);
  const Results out = evaluate(model, q);
  const std::vector<double> normal = normal_angles(model);
  for (int n = 0; n <= model.last_node; ++n) {
    const double tol = 1e-6 * e0 + 1e-5 * (magnitude(base.ez1[n]) + magnitude(base.potential[n]));
    const double z = model.node_z[n];
    EXPECT_NEAR(out.potential[n].re, base.potential[n].re - e0 * z, tol) << "node " << n;
    EXPECT_NEAR(out.ez1[n].re, base.ez1[n].re + e0, tol) << "node " << n;
    EXPECT_NEAR(out.er1[n].re, base.er1[n].re, tol) << "node " << n;
    EXPECT_EQ(out.ez1[n].im, base.ez1[n].im) << "node " << n;
    const bool dielectric = n >= 6;
    if (dielectric) {
      EXPECT_NEAR(out.ez2[n].re, base.ez2[n].re + e0, tol) << "node " << n;
      EXPECT_NEAR(out.er2[n].re, base.er2[n].re, tol) << "node " << n;
    }
    // The stresses follow the field they belong to.
    if (n != 5) {  // the conductor's triple-point node keeps its first stresses
      EXPECT_NEAR(out.en1[n].re, base.en1[n].re + e0 * std::sin(normal[n]), tol) << "node " << n;
      EXPECT_NEAR(out.et1[n].re, base.et1[n].re - e0 * std::cos(normal[n]), tol) << "node " << n;
    }
  }
}

TEST(CollocationEvaluation, every_triple_point_shares_its_field_with_the_conductor_node) {
  // A conductor along z = 0.2 (nodes 0-12 at r = 0, 0.1, ... 1.2) with six
  // dielectric arches standing on it, each from r = 0.2 k to 0.2 k + 0.1:
  // twelve triple points.
  std::string text = "0 0 0 0.0\n7\n1 2 2 2 2 2 2\n0 1 100.0\n1 12 0.2 0.0 1.2\n";
  for (int k = 0; k < 6; ++k) {
    char arch[200];
    const double r = 0.2 * k, r2 = 0.2 * k + 0.1;
    std::snprintf(arch, sizeof arch, "0 3 2.0 1.0\n2 1 %g 0.2 0.4\n1 1 0.4 %g %g\n2 1 %g 0.4 0.2\n", r, r, r2, r2);
    text += arch;
  }
  const ProblemModel model = read_model(text);
  ASSERT_EQ(model.last_boundary, 6);
  const auto q = densities(model, [](int i) { return Complex{1.0 + 0.05 * double(i), 0.0}; });
  const Results out = evaluate(model, q);
  int pairs = 0;
  for (int b = 1; b <= 6; ++b) {
    for (const int m : {model.boundary_node_range[3 * b], model.boundary_node_range[3 * b + 2]}) {
      const int c = static_cast<int>(std::lround(model.node_r[m] / 0.1));  // the conductor node below
      ASSERT_NEAR(model.node_r[c], model.node_r[m], 1e-6);
      EXPECT_EQ(out.potential[m].re, out.potential[c].re) << "node " << m;
      EXPECT_EQ(out.er1[m].re, out.er1[c].re) << "node " << m;
      EXPECT_EQ(out.ez1[m].re, out.ez1[c].re) << "node " << m;
      // Side 2 is taken on the other side of the interface.
      EXPECT_NE(out.er2[m].re, out.er1[m].re) << "node " << m;
      ++pairs;
    }
  }
  EXPECT_EQ(pairs, 12);
}

TEST(CollocationEvaluation, corner_field_is_taken_off_the_boundary_on_both_sides) {
  // An interface bent by 30 degrees at node 10. The points just off the
  // corner lie within the on-boundary tolerance of the neighbouring elements;
  // they must still be summed as free points, not blended from the corner's
  // own results, which are not computed yet (that would give zero).
  const ProblemModel model = read_model(
      "0 0 0 0.0\n1\n2\n0 2 2.0 1.0\n1 10 0.5 0.0 1.0\n3 10 1.0 30.0 0.5 0.8\n");
  const auto q = densities(model, [](int) { return Complex{1.0, 0.0}; });
  const Results out = evaluate(model, q);
  // Beside the smooth nodes the sides see about 0.8 and 0.2 (half the
  // density along the normal, with the image's field); at the corner the
  // bend adds its logarithmic enhancement.
  const double side1 = field_peak(out.er1[10], out.ez1[10]);
  const double side2 = field_peak(out.er2[10], out.ez2[10]);
  EXPECT_GT(side1, 0.5);
  EXPECT_LT(side1, 2.0);
  EXPECT_GT(side2, 0.2);
  EXPECT_LT(side2, 2.0);
}

TEST(CollocationEvaluation, highest_stress_and_its_instant) {
  const ProblemModel model = read_model(conductor_and_interface("0.0"));
  struct Case {
    const char* field;
    Complex scale;       // all densities are scale * (1 + node / 4)
    double phase;         // the instant of the peak
  };
  const double pi = 4.0 * std::atan(1.0);
  const Case cases[] = {
      {"real charges peak at 90 degrees", {1.0, 0.0}, static_cast<double>(pi / 2.0)},
      {"charges in quadrature peak at 0 degrees", {0.0, 1.0}, 0.0},
  };
  for (const Case& c : cases) {
    const auto q = densities(model, [&](int i) {
      const double w = 1.0 + 0.25 * double(i);
      return Complex{c.scale.re * w, c.scale.im * w};
    });
    const Results out = evaluate(model, q);
    int strongest = 0;
    double best = 0.0;
    for (int n = 0; n <= model.last_node; ++n) {
      const double peak = std::max(field_peak(out.er1[n], out.ez1[n]), field_peak(out.er2[n], out.ez2[n]));
      if (peak > best) best = peak, strongest = n;
    }
    EXPECT_EQ(out.maximum.node, strongest) << c.field;
    EXPECT_NEAR(out.maximum.phase, c.phase, 2.0 * pi / 2880.0) << c.field;
  }
  // No charge and no external field: nothing anywhere, node 0.
  const Results none = evaluate(model, densities(model, [](int) { return Complex{}; }));
  for (int n = 0; n <= model.last_node; ++n)
    EXPECT_EQ(magnitude(none.potential[n]) + magnitude(none.er1[n]) + magnitude(none.ez1[n]) + magnitude(none.en2[n]), 0.0);
  EXPECT_EQ(none.maximum.node, 0);
}

}  // namespace
