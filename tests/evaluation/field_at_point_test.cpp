#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "solver/evaluation/field_at_point.h"
#include "solver/evaluation/find_near_elements.h"
#include "solver/evaluation/phasor_helpers.h"
#include "solver/numerics/constant_tables.h"
#include "tests/support/evaluation_fixtures.h"

namespace {

using evaluation_fixtures::densities;
using evaluation_fixtures::mixed_interface;
using evaluation_fixtures::read_model;

const double pi = 4.0 * std::atan(1.0);

// One open conductor: an arc about (0, 1), radius 0.5, from -22.5 to 67.5
// degrees in two elements (node 0 below the centre, node 1 at 22.5 degrees):
// its first element runs through angle 0.
const std::string arc_through_zero =
    "0 0 0 0.0\n1\n1\n"
    "0 1 100.0\n"
    "4 2 0.0 1.0 0.5 0.5 -22.5 67.5\n";

// Recognisable stored results: every array and node has its own value.
struct StoredResults {
  std::vector<Complex> potential, er1, ez1, er2, ez2;
  explicit StoredResults(const ProblemModel& m) {
    potential = densities(m, [](int i) { return Complex{100.0 + double(i), -double(i)}; });
    er1 = densities(m, [](int i) { return Complex{10.0 + double(i), 1.0}; });
    ez1 = densities(m, [](int i) { return Complex{20.0 + 2.0 * double(i), 2.0}; });
    er2 = densities(m, [](int i) { return Complex{30.0 - double(i), 3.0}; });
    ez2 = densities(m, [](int i) { return Complex{40.0 + 3.0 * double(i), 4.0}; });
  }
  NodeResultsView view() const { return {potential, er1, ez1, er2, ez2}; }
};

Complex blend(const std::vector<Complex>& v, int q, int r, double t) {
  return Complex{static_cast<double>(v[q].re * (1.0 - t) + v[r].re * t),
                 static_cast<double>(v[q].im * (1.0 - t) + v[r].im * t)};
}

void expect_complex_near(Complex got, Complex want, double tol, const std::string& what) {
  EXPECT_NEAR(got.re, want.re, tol) << what;
  EXPECT_NEAR(got.im, want.im, tol) << what;
}

TEST(FieldAtPoint, point_on_interface_returns_stored_node_results_or_their_blend) {
  const ProblemModel model = read_model(mixed_interface);
  ASSERT_EQ(model.last_node, 12);
  const StoredResults stored(model);
  const std::vector<Complex> no_charge(model.node_r.size());
  const ConstantTables tables = make_constant_tables();

  const double arc_angle = -80.0 * pi / 180.0;
  struct Case {
    const char* where;
    double r, z;
    int q, rn;  // the element's nodes
    double t;   // expected fraction from q to rn
  };
  const Case cases[] = {
      {"at a node", 0.6, 0.5, 2, 3, 0.0},
      {"at the end node of an element (a corner)", 1.0, 0.5, 4, 4, 0.0},
      {"at the last node", 2.0, 2.0, 12, 12, 0.0},
      {"halfway along an element parallel to r", 0.5, 0.5, 1, 2, 0.5},
      {"a quarter along a vertical element", 1.0, 0.5625, 4, 5, 0.25},
      {"along an angled element", 1.1, 1.1, 6, 7, 0.4},
      {"within the tolerance of an element", 0.5, 0.5 + 1e-6, 1, 2, 0.5},
      {"on an arc element", static_cast<double>(1.5 + 0.5 * std::cos(arc_angle)),
       static_cast<double>(2.0 + 0.5 * std::sin(arc_angle)), 8, 9, 10.0 / 22.5},
  };
  LocateTable scratch = make_locate_table();
  for (const Case& c : cases) {
    const PointField f = field_at_point(model, c.r, c.z, no_charge, stored.view(), tables, scratch);
    EXPECT_EQ(f.on_interface, 1) << c.where;
    const double tol = 1e-3;  // angles and fractions in single precision, values up to 150
    expect_complex_near(f.potential, blend(stored.potential, c.q, c.rn, c.t), tol, c.where);
    expect_complex_near(f.er1, blend(stored.er1, c.q, c.rn, c.t), tol, c.where);
    expect_complex_near(f.ez1, blend(stored.ez1, c.q, c.rn, c.t), tol, c.where);
    expect_complex_near(f.er2, blend(stored.er2, c.q, c.rn, c.t), tol, c.where);
    expect_complex_near(f.ez2, blend(stored.ez2, c.q, c.rn, c.t), tol, c.where);
    EXPECT_DOUBLE_EQ(f.peak1, field_peak(f.er1, f.ez1)) << c.where;
    EXPECT_DOUBLE_EQ(f.peak2, field_peak(f.er2, f.ez2)) << c.where;
    EXPECT_EQ(f.r, c.r) << c.where;
  }
}

TEST(FieldAtPoint, point_on_conductor_returns_side_one_only) {
  const ProblemModel model = read_model(arc_through_zero);
  const StoredResults stored(model);
  const std::vector<Complex> no_charge(model.node_r.size());
  const ConstantTables tables = make_constant_tables();
  LocateTable scratch = make_locate_table();
  struct Case {
    const char* where;
    double angle_deg;
    double t;  // fraction from node 0 to node 1
  };
  // The first element runs from -22.5 to 22.5 degrees: points on both sides
  // of angle 0 interpolate within it.
  const Case cases[] = {{"at node 1", 22.5, 1.0}, {"above angle 0", 10.0, 32.5 / 45.0}, {"below angle 0", -10.0, 12.5 / 45.0}};
  for (const Case& c : cases) {
    const double a = c.angle_deg * pi / 180.0;
    const double r = static_cast<double>(0.5 * std::cos(a)), z = static_cast<double>(1.0 + 0.5 * std::sin(a));
    const PointField f = field_at_point(model, r, z, no_charge, stored.view(), tables, scratch);
    EXPECT_EQ(f.on_interface, 0) << c.where;
    expect_complex_near(f.potential, blend(stored.potential, 0, 1, c.t), 1e-3, c.where);
    expect_complex_near(f.ez1, blend(stored.ez1, 0, 1, c.t), 1e-3, c.where);
    expect_complex_near(f.er2, Complex{}, 0.0, c.where);
    expect_complex_near(f.ez2, Complex{}, 0.0, c.where);
    EXPECT_EQ(f.peak2, 0.0) << c.where;
  }
}

TEST(FieldAtPoint, point_off_the_boundary_is_summed_over_the_charges) {
  const ProblemModel model = read_model(mixed_interface);
  const StoredResults stored(model);
  const auto q = densities(model, [](int i) { return Complex{1.0 + 0.1 * double(i), 0.0}; });
  const ConstantTables tables = make_constant_tables();
  LocateTable scratch = make_locate_table();
  // Just beyond the tolerance of the element, and well away from everything.
  for (const double dz : {1e-3, 0.3}) {
    const PointField f = field_at_point(model, 0.5, 0.5 + dz, q, stored.view(), tables, scratch);
    const NearElements near = find_near_elements(model, 0.5, 0.5 + dz, scratch);
    const PointField sum = free_point_field(model, 0.5, 0.5 + dz, q, tables, near, scratch);
    EXPECT_EQ(f.on_interface, 0);
    EXPECT_EQ(f.potential.re, sum.potential.re);
    EXPECT_EQ(f.ez1.re, sum.ez1.re);
    EXPECT_EQ(f.er2.re, 0.0);
    EXPECT_GT(std::fabs(f.potential.re - stored.potential[1].re), 1.0);
  }
}

// Potential and field of a uniformly charged strip (density sigma over eps0,
// per unit depth) from x = a to x = b at height h above the grounded plane,
// by fine quadrature of the line-charge field and its negative image.
struct PlanarField {
  double potential = 0.0, ex = 0.0, ey = 0.0;
};
PlanarField charged_strip(double sigma, double a, double b, double h, double xp, double yp) {
  const int n = 200000;
  const double dx = (b - a) / n;
  PlanarField f;
  for (int k = 0; k < n; ++k) {
    const double x = a + (k + 0.5) * dx;  // midpoint rule
    const double u = xp - x, e = yp - h, s = yp + h;
    const double r2 = u * u + e * e, i2 = u * u + s * s;
    const double lambda = sigma * dx / (2.0 * pi);
    f.potential += lambda * 0.5 * std::log(i2 / r2);
    f.ex += lambda * (u / r2 - u / i2);
    f.ey += lambda * (e / r2 - s / i2);
  }
  return f;
}

TEST(FieldAtPoint, free_point_field_of_a_charged_strip_matches_its_line_charge_integral) {
  // A strip at y = 0.5 from x = 0 to 1 in four elements, density 2 everywhere.
  const ProblemModel model = read_model("0 0 0 0.0\n1\n1\n0 1 100.0\n1 4 0.5 0.0 1.0\n");
  const auto q = densities(model, [](int) { return Complex{2.0, 0.0}; });
  const StoredResults stored(model);
  const ConstantTables tables = make_constant_tables();
  LocateTable scratch = make_locate_table();
  struct Case {
    const char* where;
    double x, y;
    // Honest tolerances: the error of the element quadrature there. The
    // field integrates finely over a close element, the potential always on
    // one interval, so close to an element the potential is good to about 1%.
    double potential_rel, field_rel;
  };
  const Case cases[] = {
      {"far above", 0.5, 1.7, 1e-5, 1e-5},
      {"beyond the end", 1.4, 0.3, 1e-5, 1e-5},
      {"below, beside an element", 0.3, 0.2, 1e-4, 1e-4},
      // The elements are 0.25 long: a point lies on one within 2.5e-4 (its
      // reach, same_place_fraction of it). 0.02 above an element: 80
      // reaches, integrated on 30 sub-intervals.
      {"close above an element", 0.375, 0.52, 1.5e-2, 2e-3},
      // 1e-3 below: 4 reaches, integrated on 150 sub-intervals.
      {"very close below an element", 0.625, 0.499, 1.5e-2, 2e-3},
  };
  for (const Case& c : cases) {
    const PointField f = field_at_point(model, c.x, c.y, q, stored.view(), tables, scratch);
    const PlanarField want = charged_strip(2.0, 0.0, 1.0, 0.5, c.x, c.y);
    const double scale = std::hypot(want.ex, want.ey);
    EXPECT_NEAR(f.potential.re, want.potential, c.potential_rel * std::fabs(want.potential)) << c.where;
    EXPECT_NEAR(f.er1.re, want.ex, c.field_rel * scale) << c.where;
    EXPECT_NEAR(f.ez1.re, want.ey, c.field_rel * scale) << c.where;
    EXPECT_EQ(f.potential.im, 0.0);
    EXPECT_NEAR(f.peak1, std::hypot(f.er1.re, f.ez1.re), 1e-6 * scale) << c.where;
  }
}

TEST(FieldAtPoint, free_point_on_the_axis_of_a_charged_disc_matches_the_closed_form) {
  // Axisymmetric: a disc of radius 1 at z = 0.5 in eight elements, density 1.
  const ProblemModel model = read_model("0 1 0 0.0\n1\n1\n0 1 100.0\n1 8 0.5 0.0 1.0\n");
  const auto q = densities(model, [](int) { return Complex{1.0, 0.0}; });
  const StoredResults stored(model);
  const ConstantTables tables = make_constant_tables();
  LocateTable scratch = make_locate_table();
  const double radius = 1.0, h = 0.5;
  // On the axis: phi = sigma/2 (sqrt(R^2 + (z-h)^2) - |z-h|) minus the same for the image at -h.
  const auto disc = [&](double z) {
    const double e = z - h, s = z + h;
    const double phi = 0.5 * (std::sqrt(radius * radius + e * e) - std::fabs(e) - std::sqrt(radius * radius + s * s) + s);
    const double ez = 0.5 * (-e / std::sqrt(radius * radius + e * e) + (e > 0 ? 1.0 : -1.0) +
                             s / std::sqrt(radius * radius + s * s) - 1.0);
    return std::pair{phi, ez};
  };
  for (const double z : {0.1, 0.3, 0.8, 1.5}) {
    const auto [phi, ez] = disc(z);
    // A point left of the axis is evaluated on it.
    for (const double r : {0.0, -0.2}) {
      const PointField f = field_at_point(model, r, z, q, stored.view(), tables, scratch);
      EXPECT_NEAR(f.potential.re, phi, 1e-4 * std::fabs(phi)) << "z = " << z << " r = " << r;
      EXPECT_NEAR(f.ez1.re, ez, 1e-4 * 0.5) << "z = " << z << " r = " << r;
      EXPECT_EQ(f.er1.re, 0.0) << "no radial field on the axis";
      EXPECT_EQ(f.r, 0.0) << "the evaluated point lies on the axis";
      EXPECT_EQ(f.z, z);
    }
  }
}

TEST(FieldAtPoint, external_field_is_superimposed_on_free_points_only) {
  const std::string strip = "0 0 0 %E0%\n1\n1\n0 1 100.0\n1 4 0.5 0.0 1.0\n";
  const auto with_field = [&](const std::string& e0) {
    std::string text = strip;
    text.replace(text.find("%E0%"), 4, e0);
    return read_model(text);
  };
  const ProblemModel plain = with_field("0.0");
  const auto q = densities(plain, [](int i) { return Complex{1.0 + double(i), 0.5}; });
  const StoredResults stored(plain);
  const ConstantTables tables = make_constant_tables();
  LocateTable scratch = make_locate_table();
  struct Point {
    double r, z;
    bool free;
  };
  const Point points[] = {{0.3, 0.9, true}, {0.5, 0.5, false}, {0.375, 0.5, false}};
  struct Case {
    const char* e0_text;
    double e0_added;  // what must be superimposed
  };
  // However weak, a field the system's rows carry is superimposed: a
  // threshold in V/m would depend on the problem's unit of potential.
  const Case cases[] = {{"1e-5", 1e-5}, {"-1e-5", -1e-5}, {"250.0", 250.0}, {"-3000.0", -3000.0}};
  for (const Case& c : cases) {
    const ProblemModel model = with_field(c.e0_text);
    for (const Point& p : points) {
      const PointField base = field_at_point(plain, p.r, p.z, q, stored.view(), tables, scratch);
      const PointField f = field_at_point(model, p.r, p.z, q, stored.view(), tables, scratch);
      const double added = p.free ? c.e0_added : 0.0;
      EXPECT_NEAR(f.potential.re, base.potential.re - p.z * added, 1e-6 * std::fabs(p.z * added) + 1e-9) << c.e0_text;
      EXPECT_NEAR(f.ez1.re, base.ez1.re + added, 1e-6 * std::fabs(added) + 1e-9) << c.e0_text;
      EXPECT_EQ(f.potential.im, base.potential.im) << "only real parts change";
      EXPECT_EQ(f.ez1.im, base.ez1.im);
      EXPECT_EQ(f.er1.re, base.er1.re);
    }
  }
}

TEST(FindNearElements, lists_the_elements_under_the_point_with_a_reach_relative_to_each) {
  const ProblemModel model = read_model(mixed_interface);
  LocateTable table = make_locate_table();
  struct Case {
    const char* where;
    double r, z;
    std::vector<int> starts;  // listed start nodes in order
  };
  const Case cases[] = {
      // Above the horizontal elements, and beside the vertical ones (their z range).
      {"over element 1, level with element 4", 0.5, 0.6, {1, 4}},
      // Above the end node of element 0 and the start of element 1: both touch it.
      {"over a node", 0.4, 3.0, {0, 1}},
      {"below the arc's start", 1.5, 1.2, {7, 8}},
      {"inside the arc", 1.9, 1.9, {11}},
      {"beside nothing", -1.0, 5.0, {}},
  };
  for (const Case& c : cases) {
    const NearElements near = find_near_elements(model, c.r, c.z, table);
    ASSERT_EQ(near.last_listed, static_cast<int>(c.starts.size()) - 1) << c.where;
    for (std::size_t k = 0; k < c.starts.size(); ++k) {
      EXPECT_EQ(table.start_node[k], c.starts[k]) << c.where;
      EXPECT_EQ(table.end_node[k], c.starts[k] + 1) << c.where;
      // A fraction of the element itself, wherever it lies.
      EXPECT_DOUBLE_EQ(table.reach[k], same_place_fraction * element_length(c.starts[k], model)) << c.where;
    }
  }
}

// An ellipse about (1, 1) from -90 to 90 degrees in 40 elements, through
// angle 0 at a node: a point is listed on exactly the elements whose range of
// directions from the centre holds its own, far from the centre or close to
// it, just above or below the level of the centre (points within 1e-3 rad of
// a node's direction, where the slack of the test decides, are left out).
TEST(FindNearElements, lists_exactly_the_arcs_whose_directions_hold_the_point) {
  const ProblemModel model = read_model("0 0 0 0.0\n1\n1\n0 1 100.0\n4 40 1.0 1.0 0.5 0.3 -90.0 90.0\n");
  LocateTable table = make_locate_table();
  const auto direction = [&](double r, double z) { return std::atan2(z - 1.0, r - 1.0); };
  std::vector<double> node_angle;
  for (int n = 0; n <= 40; ++n) node_angle.push_back(direction(model.node_r[n], model.node_z[n]));
  int compared = 0;
  for (int i = 0; i < 997; ++i) {
    const double angle = -pi + 2.0 * pi * (i + 0.5) / 997;
    bool near_node = false;
    for (const double a : node_angle) near_node = near_node || std::fabs(angle - a) < 1e-3;
    if (near_node) continue;
    std::vector<int> want;
    for (int k = 0; k < 40; ++k)
      if (angle > node_angle[k] && angle < node_angle[k + 1]) want.push_back(k);
    for (const double distance : {1e-3, 0.2, 0.4, 3.0}) {
      const double r = 1.0 + distance * std::cos(angle), z = 1.0 + distance * std::sin(angle);
      const NearElements near = find_near_elements(model, r, z, table);
      std::vector<int> got(table.start_node.begin(), table.start_node.begin() + (near.last_listed + 1));
      EXPECT_EQ(got, want) << "angle " << angle << " distance " << distance;
      ++compared;
    }
  }
  EXPECT_GT(compared, 3000);
}

TEST(FindNearElements, table_grows_beyond_eighty_elements) {
  // 100 parallel lines all under the point: every one is listed, and a point
  // on the 96th is still found on it.
  const ProblemModel model = evaluation_fixtures::stacked_lines(100, 2);
  LocateTable table = make_locate_table();
  const NearElements near = find_near_elements(model, 0.5, 2.0, table);
  EXPECT_EQ(near.last_listed, 99);
  EXPECT_EQ(table.start_node[99], 198);

  const StoredResults stored(model);
  const std::vector<Complex> no_charge(model.node_r.size());
  const PointField f = field_at_point(model, 0.25, 0.96, no_charge, stored.view(), make_constant_tables(), table);
  EXPECT_EQ(f.on_interface, 1);
  expect_complex_near(f.potential, blend(stored.potential, 190, 191, 0.25), 1e-3, "on line 96");
}

}  // namespace
