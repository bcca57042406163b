// Refining the mesh must bring every pointwise result closer to the truth:
// the highest stress, the field at a node, and the density at every node.
// Three arrangements with closed-form fields, each solved at several element
// counts by the real solver:
//  - a sphere above the grounded plane (axisymmetric; image series), whose
//    pole lies on the axis of rotation;
//  - a circular cylinder above the plane (planar; a line charge and its
//    image);
//  - a thin wire inside a grounded coaxial cylinder far from the origin
//    (planar; uniform field V / (r ln(R / r)) on the wire), where the element
//    is thousands of times smaller than its distance from the origin.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/small_problems.h"
#include "tests/support/test_support.h"

namespace {

using namespace test_support;

const double pi = 4.0 * std::atan(1.0);

// The finest meshes take seconds in the optimised build and minutes under
// the sanitizers.
bool run_finest() { return !sanitized_build() || std::getenv("FERRIN_LARGE_TESTS") != nullptr; }
// The largest (7680 elements, a 1 GB system, a minute) only on request.
bool run_largest() { return std::getenv("FERRIN_LARGE_TESTS") != nullptr; }

struct Solved {
  std::vector<double> density;   // real part per node, norvex.q
  std::vector<double> normal_1;  // real part of En on side 1 per node, norvex.rsl
  // The maximum of the system, at the node norvex.rsl names, from its full
  // digits (the listing in norvex.out has six decimals, 3e-9 of these
  // stresses, which would hide the convergence below 1e-8).
  double highest_stress = 0.0;
};

Solved solve(const std::string& problem, int nodes) {
  ScratchDir dir;
  write_file(dir / "norvex.in", problem);
  write_file(dir / "fnam.in", "a b c d\n");
  const ProgramResult r = run_program(ferrinl_path(), {"-1"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  Solved s;
  std::istringstream q(read_file(dir / "norvex.q"));
  double re = 0, im = 0;
  while (q >> re >> im) s.density.push_back(re);
  std::istringstream rsl(read_file(dir / "norvex.rsl"));
  int max_node = 0;
  rsl >> max_node;
  std::vector<double> values;
  double v = 0;
  while (rsl >> v) values.push_back(v);
  for (int n = 0; n < nodes && std::size_t(18 * n + 6) < values.size(); ++n) s.normal_1.push_back(values[18 * n + 6]);
  // Per node: potential, Er1, Ez1, ... each as real and imaginary part.
  if (max_node >= 0 && std::size_t(18 * max_node + 4) < values.size())
    s.highest_stress = std::hypot(values[18 * max_node + 2], values[18 * max_node + 4]);
  EXPECT_EQ(s.density.size(), std::size_t(nodes));
  EXPECT_EQ(s.normal_1.size(), std::size_t(nodes));
  return s;
}

// Sphere of radius 1 m, centre 2 m above the plane, 100 V: point charges on
// the axis (Kelvin images of the plane images) in units of 4 pi eps0.
struct Images {
  std::vector<double> charge, height;
};
Images sphere_images() {
  const double a = 1.0, h = 2.0;
  Images s{{a * 100.0}, {h}};
  for (int k = 0; k < 60; ++k) {
    const double d = h + s.height.back();
    s.charge.push_back(s.charge.back() * a / d);
    s.height.push_back(h - a * a / d);
  }
  return s;
}
double sphere_field(const Images& s, double r, double z) {
  double er = 0, ez = 0;
  for (std::size_t k = 0; k < s.charge.size(); ++k)
    for (const double sign : {1.0, -1.0}) {
      const double dz = z - sign * s.height[k];
      const double d3 = std::pow(r * r + dz * dz, 1.5);
      er += sign * s.charge[k] * r / d3;
      ez += sign * s.charge[k] * dz / d3;
    }
  return std::hypot(er, ez);
}

// Relative errors of one mesh.
struct Errors {
  double highest_stress = 0, node_field = 0, worst_density = 0;
};

// Each error shrinks from one mesh to the next.
void expect_shrinking(const std::vector<Errors>& e, const std::vector<int>& sizes) {
  for (std::size_t i = 1; i < e.size(); ++i) {
    SCOPED_TRACE(std::to_string(sizes[i - 1]) + " -> " + std::to_string(sizes[i]) + " elements");
    EXPECT_LT(e[i].highest_stress, e[i - 1].highest_stress);
    EXPECT_LT(e[i].node_field, e[i - 1].node_field);
    EXPECT_LT(e[i].worst_density, e[i - 1].worst_density);
  }
}

TEST(MeshRefinement, sphere_above_plane_converges_at_every_node_and_at_the_pole) {
  const Images images = sphere_images();
  const double exact_max = sphere_field(images, 0.0, 1.0);  // the lowest point
  std::vector<int> sizes{60, 240, 960};
  if (run_finest()) sizes.push_back(3840);
  if (run_largest()) sizes.push_back(7680);
  std::vector<Errors> errors;
  for (const int n : sizes) {
    const Solved s = solve(small_problems::sphere_above_plane(n),
                           n + 1);
    Errors e;
    e.highest_stress = std::fabs(s.highest_stress - exact_max) / exact_max;
    e.node_field = std::fabs(s.normal_1[0] - exact_max) / exact_max;  // En at the pole
    for (int k = 0; k <= n && std::size_t(k) < s.density.size(); ++k) {
      const double angle = (-90.0 + 180.0 * k / n) * pi / 180.0;
      const double exact = sphere_field(images, std::cos(angle), 2.0 + std::sin(angle));
      e.worst_density = std::max(e.worst_density, std::fabs(s.density[k] - exact) / exact);
    }
    std::printf("sphere, %4d elements: highest stress %.2e, pole field %.2e, worst density %.2e\n", n,
                e.highest_stress, e.node_field, e.worst_density);
    if (n == 240) {
      // The node on the axis: within 1e-4 of the exact field.
      EXPECT_LT(std::fabs(s.density[0] - exact_max) / exact_max, 1e-4);
      EXPECT_LT(e.node_field, 1e-4);
    }
    errors.push_back(e);
  }
  expect_shrinking(errors, sizes);
  // Second order all the way down, with no floor: halving the elements
  // divides the highest stress's error by 4 (error x N^2 = 0.32 from 60 to
  // 7680 elements, measured), here within 10 % of that. A floor (a
  // quadrature error that does not shrink with the element) shows as a
  // ratio that falls towards 1 or an error that changes sign.
  for (std::size_t i = 1; i < errors.size(); ++i) {
    SCOPED_TRACE(std::to_string(sizes[i - 1]) + " -> " + std::to_string(sizes[i]) + " elements");
    const double halvings = std::log2(double(sizes[i]) / sizes[i - 1]);
    const double expected = std::pow(4.0, halvings);
    EXPECT_GT(errors[i - 1].highest_stress / errors[i].highest_stress, 0.9 * expected);
    EXPECT_LT(errors[i - 1].highest_stress / errors[i].highest_stress, 1.1 * expected);
    EXPECT_GT(errors[i - 1].node_field / errors[i].node_field, 0.9 * expected);
  }
  if (sizes.size() > 3) {
    EXPECT_LT(errors[3].highest_stress, 2.5e-8);  // 3840 elements: 2.18e-8
    EXPECT_LT(errors[3].worst_density, 2e-5);
  }
  if (sizes.size() > 4) {
    EXPECT_LT(errors[4].highest_stress, 1e-8);  // 7680 elements: 5.4e-9
  }
}

TEST(MeshRefinement, cylinder_above_plane_converges_at_second_order) {
  // Radius 0.5 m, axis at (0.6, 1.5) m, 1000 V: a line charge at height
  // b = sqrt(h^2 - a^2) and its image.
  const double a = 0.5, h = 1.5, x0 = 0.6;
  const double b = std::sqrt(h * h - a * a), c = 1000.0 / std::acosh(h / a);
  const auto field = [&](double x, double y) {
    double ex = 0, ey = 0;
    for (const double sign : {1.0, -1.0}) {
      const double dx = x - x0, dy = y - sign * b, d2 = dx * dx + dy * dy;
      ex += sign * c * dx / d2;
      ey += sign * c * dy / d2;
    }
    return std::hypot(ex, ey);
  };
  const double exact_max = field(x0, h - a);
  std::vector<int> sizes{80, 320, 1280};
  if (run_finest()) sizes.push_back(5120);
  std::vector<Errors> errors;
  for (const int n : sizes) {
    const Solved s = solve("0 0 0 0.0\n1\n1\n1 1 1000.0\n4 " + std::to_string(n) + " 0.6 1.5 0.5 0.5 0.0 360.0\n", n);
    Errors e;
    e.highest_stress = std::fabs(s.highest_stress - exact_max) / exact_max;
    e.node_field = std::fabs(s.normal_1[3 * n / 4] - exact_max) / exact_max;  // the lowest node
    for (int k = 0; k < n && std::size_t(k) < s.density.size(); ++k) {
      const double angle = 2.0 * pi * k / n;
      const double exact = field(x0 + a * std::cos(angle), h + a * std::sin(angle));
      e.worst_density = std::max(e.worst_density, std::fabs(s.density[k] - exact) / exact);
    }
    std::printf("cylinder, %4d elements: highest stress %.2e, bottom field %.2e, worst density %.2e\n", n,
                e.highest_stress, e.node_field, e.worst_density);
    errors.push_back(e);
  }
  expect_shrinking(errors, sizes);
  // Second order: four times the elements, at least ten times smaller.
  for (std::size_t i = 1; i < errors.size(); ++i) EXPECT_LT(errors[i].highest_stress, errors[i - 1].highest_stress / 10);
  if (sizes.back() == 5120) {
    EXPECT_LT(errors.back().highest_stress, 1e-5);
    EXPECT_LT(errors.back().worst_density, 2e-5);
  }
}

TEST(MeshRefinement, thin_wire_far_from_the_origin_has_its_exact_surface_field_at_every_node) {
  // Radius 2 mm, centre 1 m above the plane, 10 kV, in a grounded coaxial
  // cylinder of radius 0.2 m, which shields the plane.
  const double r = 0.002, big_r = 0.2, v = 10000.0;
  const double exact = v / (r * std::log(big_r / r));
  for (const int n : {40, 120, 480}) {
    SCOPED_TRACE(std::to_string(n) + " elements on the wire");
    const std::string problem = "0 0 0 0.0\n2\n1 1\n1 1 10000.0\n4 " + std::to_string(n) +
                                " 0.3 1.0 0.002 0.002 0.0 360.0\n1 1 0.0\n4 240 0.3 1.0 0.2 0.2 0.0 360.0\n";
    const Solved s = solve(problem, n + 240);
    double worst = 0.0;
    for (int k = 0; k < n; ++k) worst = std::max(worst, std::fabs(s.normal_1[k] - exact) / exact);
    EXPECT_LT(worst, 1e-4);
    EXPECT_LT(std::fabs(s.highest_stress - exact) / exact, 1e-4);
  }
}

}  // namespace
