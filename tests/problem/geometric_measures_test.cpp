// Direction angles, point-line distances, element lengths, normals and
// element surfaces, checked against plane geometry and the surfaces of
// revolution of cylinders, discs and spheres.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "solver/numerics/constant_tables.h"
#include "solver/problem/geometric_measures.h"
#include "tests/support/problem_reading.h"

namespace {

using problem_test::read_problem_text;

const double pi = 4.0 * std::atan(1.0);

struct DirectionCase {
  double x, y;  // the vector from the origin
  double angle;
};

TEST(GeometricMeasures, direction_angle_covers_the_full_turn_and_snaps_to_axes) {
  const DirectionCase cases[] = {
      {1, 0, 0},           {-1, 0, pi},          {0, 1, pi / 2},       {0, -1, 1.5 * pi},
      {1, -1, 1.75 * pi},  {1, 1, pi / 4},       {-1, 1, 0.75 * pi},   {-1, -1, 1.25 * pi},
      {5e-7, 5e-7, pi / 4}, {1, 1e-10, 0},     {-1, -1e-10, pi},    {0, 0, pi / 2},
      {1e-10, -1, 1.5 * pi}, {1e-8, 1e-8, pi / 4},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(direction_angle(c.x, c.y, 0.0, 0.0), c.angle, 1e-6) << c.x << ", " << c.y;
    // Only the difference of the points counts.
    EXPECT_NEAR(direction_angle(c.x + 3.0, c.y - 2.0, 3.0, -2.0), c.angle, 1e-6) << c.x << ", " << c.y;
  }
}

TEST(GeometricMeasures, point_line_distance_and_subtended_angle) {
  // Arguments: x1, x2, xp, then y1, y2, yp.
  auto above = point_line_distance(0, 2, 1, 0, 0, 1);
  EXPECT_DOUBLE_EQ(above.distance, 1.0);
  EXPECT_NEAR(above.angle, pi / 2, 1e-6);
  auto between = point_line_distance(0, 2, 1, 0, 0, 0);
  EXPECT_DOUBLE_EQ(between.distance, 0.0);
  EXPECT_NEAR(between.angle, pi, 1e-6);
  // Beyond the end of a slanted segment: distance from the infinite line.
  auto slanted = point_line_distance(0, 1, 3, 0, 1, 1);
  EXPECT_NEAR(slanted.distance, 2.0 / std::sqrt(2.0), 1e-6);
  // From P the points lie in directions (-3, -1) and (-2, 0).
  EXPECT_NEAR(slanted.angle, std::atan(1.0 / 3.0), 1e-6);
}

// One open conductor, axisymmetric, made of one segment.
ProblemModel one_segment(const std::string& segment, int geometry = 1) {
  return read_problem_text("0 " + std::to_string(geometry) + " 0 0.0 1 1 0 1 1.0 " + segment).model;
}

TEST(GeometricMeasures, arc_length_is_the_same_either_way_round) {
  EXPECT_NEAR(element_length(0, one_segment("4 1 0.0 2.0 1.0 1.0 0.0 90.0")), pi / 2, 1e-6);
  EXPECT_NEAR(element_length(0, one_segment("4 1 0.0 2.0 1.0 1.0 90.0 0.0")), pi / 2, 1e-6);
  // From 350 to 370 degrees: 20 degrees through angle 0; written 350 to 10
  // the arc sweeps 340 degrees back, as it does in any number of elements.
  EXPECT_NEAR(element_length(0, one_segment("4 1 0.0 2.0 3.0 3.0 350.0 370.0")), 3.0 * 20.0 * pi / 180.0, 1e-12);
  EXPECT_NEAR(element_length(0, one_segment("4 1 0.0 2.0 3.0 3.0 350.0 10.0")), 3.0 * 340.0 * pi / 180.0, 1e-12);
  EXPECT_NEAR(element_length(0, one_segment("3 1 1.0 45.0 1.0 2.0")), std::sqrt(2.0), 1e-6);
}

// Arc length of the ellipse (a cos t, b sin t) from t0 to t1 (rad) by the
// composite Simpson rule on a fine mesh: an independent reference.
double fine_ellipse_length(double a, double b, double t0, double t1) {
  const int n = 200000;  // even
  const double h = (t1 - t0) / n;
  const auto speed = [&](double t) { return std::hypot(a * std::sin(t), b * std::cos(t)); };
  double sum = speed(t0) + speed(t1);
  for (int k = 1; k < n; ++k) sum += (k % 2 == 1 ? 4.0 : 2.0) * speed(t0 + k * h);
  return std::fabs(sum * h / 3.0);
}

TEST(GeometricMeasures, ellipse_element_lengths_are_the_arc_length) {
  const double deg = pi / 180.0;
  const struct {
    const char* segment;
    double a, b, t0, t1;  // degrees
    int elements;
  } cases[] = {
      {"4 8 3.0 3.0 2.0 1.0 0.0 360.0", 2.0, 1.0, 0.0, 360.0, 8},     // a full turn
      {"4 9 1.0 2.0 2.0 1.0 0.0 45.0", 2.0, 1.0, 0.0, 45.0, 9},       // the interface of the creepage report
      {"4 5 1.0 4.0 0.5 3.0 120.0 -30.0", 0.5, 3.0, 120.0, -30.0, 5},  // tall, travelled clockwise
      {"4 3 6.0 9.0 5.0 0.05 -10.0 200.0", 5.0, 0.05, -10.0, 200.0, 3},  // very flat, through both tips
  };
  for (const auto& c : cases) {
    const ProblemModel m = one_segment(c.segment);
    double total = 0.0;
    for (int i = 0; i < c.elements; ++i) total += element_length(i, m);
    const double reference = fine_ellipse_length(c.a, c.b, c.t0 * deg, c.t1 * deg);
    EXPECT_NEAR(total, reference, 1e-9 * reference) << c.segment;
  }
  // The interface: 0.965664 m, not the 1.211786 of a share of the
  // approximate circumference.
  EXPECT_NEAR(fine_ellipse_length(2.0, 1.0, 0.0, 45.0 * deg), 0.965664, 1e-6);
}

// Normal angle brought to [0, 2 pi), as the geometry stage does.
double normal_at(int node, const ProblemModel& m) {
  double n = node_normal_angle(node, m);
  if (n < 0.0) n += 2.0 * pi;
  return n;
}

struct NormalCase {
  const char* name;
  const char* segment;
  double normal;  // at every node, right-hand side of the travel
};

TEST(GeometricMeasures, straight_line_normal_points_to_the_right_of_travel) {
  const NormalCase cases[] = {
      {"along r, increasing", "1 2 1.0 0.0 2.0", 1.5 * pi},
      {"along r, decreasing", "1 2 1.0 2.0 0.0", pi / 2},
      {"along z, increasing", "2 2 1.0 1.0 3.0", 0.0},
      {"along z, decreasing", "2 2 1.0 3.0 1.0", pi},
      {"angled up at 45 degrees", "3 2 1.0 45.0 1.0 2.0", 1.75 * pi},
      {"angled down at 225 degrees", "3 2 2.0 225.0 2.0 1.0", 0.75 * pi},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ProblemModel m = one_segment(c.segment);
    for (int i = 0; i <= m.last_node; ++i) EXPECT_NEAR(normal_at(i, m), c.normal, 1e-6) << "node " << i;
  }
}

TEST(GeometricMeasures, circle_normal_is_outward_counterclockwise_and_inward_clockwise) {
  const ProblemModel ccw = one_segment("4 6 1.0 3.0 1.0 1.0 -90.0 90.0");
  const ProblemModel cw = one_segment("4 6 1.0 3.0 1.0 1.0 90.0 -90.0");
  for (int i = 0; i <= 6; ++i) {
    const double outward = std::fmod(std::atan2(ccw.node_z[i] - 3.0, ccw.node_r[i] - 1.0) + 2.0 * pi, 2.0 * pi);
    EXPECT_NEAR(std::fmod(normal_at(i, ccw), 2.0 * pi), outward, 1e-5) << "node " << i;
    const double inward = std::fmod(std::atan2(3.0 - cw.node_z[i], 1.0 - cw.node_r[i]) + 2.0 * pi, 2.0 * pi);
    EXPECT_NEAR(std::fmod(normal_at(i, cw), 2.0 * pi), inward, 1e-5) << "node " << i;
  }
  // On an ellipse the normal is the gradient direction (r/a^2, z/b^2).
  const ProblemModel ellipse = one_segment("4 4 3.0 3.0 2.0 1.0 10.0 80.0");
  for (int i = 0; i <= 4; ++i) {
    const double dr = ellipse.node_r[i] - 3.0, dz = ellipse.node_z[i] - 3.0;
    EXPECT_NEAR(normal_at(i, ellipse), std::atan2(dz / 1.0, dr / 4.0), 1e-5) << "node " << i;
  }
}

SurfaceMeasures measures(const ProblemModel& m, int i) {
  const ConstantTables t = make_constant_tables();
  return element_surface_measures(i, element_end(m, i).node, m, t.gauss_weights, t.gauss_abscissas);
}

TEST(GeometricMeasures, cylinder_and_disc_surfaces_of_revolution) {
  // Cylinder of radius 0.5 from z = 1 to 3 in two elements: each element is
  // a band of surface 2 pi R, with resistance factor 1 / (2 pi R) per metre.
  const ProblemModel cylinder = one_segment("2 2 0.5 1.0 3.0");
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(measures(cylinder, i).half_area, pi * 0.5, 1e-6);
    EXPECT_NEAR(measures(cylinder, i).resistance_factor, 1.0 / (2.0 * pi * 0.5), 1e-6);
  }
  // Annulus from r = 1 to 2 (travelled inwards): area 3 pi, radial
  // resistance factor ln 2 / (2 pi).
  const ProblemModel disc = one_segment("1 1 1.0 2.0 1.0");
  EXPECT_NEAR(measures(disc, 0).half_area, 1.5 * pi, 1e-5);
  EXPECT_NEAR(measures(disc, 0).resistance_factor, std::log(2.0) / (2.0 * pi), 1e-6);
  // A cone from (1, 1) at 45 degrees to (2, 2): lateral surface pi (r1 + r2) s.
  const ProblemModel cone = one_segment("3 1 1.0 45.0 1.0 2.0");
  EXPECT_NEAR(2.0 * measures(cone, 0).half_area, pi * 3.0 * std::sqrt(2.0), 1e-5);
}

TEST(GeometricMeasures, sphere_elements_add_up_to_the_sphere_surface) {
  const ProblemModel sphere = one_segment("4 20 0.0 2.0 1.5 1.5 -90.0 90.0");
  double area = 0.0;
  for (int i = 0; i < 20; ++i) area += 2.0 * measures(sphere, i).half_area;
  EXPECT_NEAR(area, 4.0 * pi * 1.5 * 1.5, 1e-4);
}

TEST(GeometricMeasures, surface_conduction_terms_of_an_elliptic_interface) {
  // The terms the surface conduction of a resistive interface is built
  // from, on an ellipse (the case whose creepage length was wrong): the
  // half surface of revolution pi * integral of r ds and the resistance
  // factor integral of ds / (2 pi r), against a fine Simpson sum; and the
  // half areas add up to half the creepage length in planar geometry.
  const double deg = pi / 180.0;
  const ProblemModel m = one_segment("4 9 1.0 2.0 2.0 0.5 -30.0 45.0");
  const int n = 20000;
  for (int i = 0; i < 9; ++i) {
    const double t0 = (-30.0 + 75.0 * i / 9.0) * deg, t1 = (-30.0 + 75.0 * (i + 1) / 9.0) * deg;
    const double h = (t1 - t0) / n;
    double area = 0.0, resistance = 0.0;
    for (int k = 0; k <= n; ++k) {
      const double t = t0 + k * h, w = (k == 0 || k == n) ? 1.0 : (k % 2 == 1 ? 4.0 : 2.0);
      const double r = 1.0 + 2.0 * std::cos(t), ds = std::hypot(2.0 * std::sin(t), 0.5 * std::cos(t));
      area += w * r * ds;
      resistance += w * ds / r;
    }
    area *= pi * h / 3.0;
    resistance *= h / 3.0 / (2.0 * pi);
    EXPECT_NEAR(measures(m, i).half_area, area, 1e-9 * area) << "element " << i;
    EXPECT_NEAR(measures(m, i).resistance_factor, resistance, 1e-9 * resistance) << "element " << i;
  }
  const ProblemModel planar = one_segment("4 9 1.0 2.0 2.0 0.5 -30.0 45.0", 0);
  double half_areas = 0.0, creepage = 0.0;
  for (int i = 0; i < 9; ++i) half_areas += measures(planar, i).half_area, creepage += element_length(i, planar);
  EXPECT_NEAR(2.0 * half_areas, creepage, 1e-9 * creepage);
}

TEST(GeometricMeasures, planar_half_surfaces_are_half_the_element_lengths) {
  // A quarter circle of radius 2 followed by a line along r, planar.
  const ProblemModel m =
      read_problem_text("0 2 0 0.0 1 1 0 2 1.0 4 3 0.0 3.0 2.0 2.0 90.0 180.0 1 2 0.0 -2.0 -4.0").model;
  ASSERT_EQ(m.last_node, 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(measures(m, i).half_area, element_length(i, m) / 2.0, 1e-6) << "element " << i;
    EXPECT_NEAR(measures(m, i).resistance_factor, element_length(i, m), 1e-6) << "element " << i;
  }
  EXPECT_NEAR(element_length(0, m), pi / 3.0, 1e-6);
  EXPECT_NEAR(element_length(3, m), 1.0, 1e-6);
}

}  // namespace

TEST(GeometricMeasures, two_nodes_are_one_place_within_the_larger_reach_whichever_is_asked_first) {
  // A conductor line of 1 m elements (node 1 at r = 1) and an interface of
  // 1 mm elements ending at r = 1 + gap: the reaches are 1e-3 m and 1e-6 m.
  struct Case {
    double gap;  // m
    bool same;
  };
  const Case cases[] = {{0.0, true}, {1e-9, true}, {5e-7, true}, {5e-4, true}, {9.9e-4, true}, {1.01e-3, false}};
  for (const Case& c : cases) {
    char end[40];
    std::snprintf(end, sizeof end, "%.17g", 1.0 + c.gap);
    const ProblemModel m =
        read_problem_text("0 0 0 0.0 2 1 2 0 1 1.0 1 2 1.0 0.0 2.0 0 1 1.0 2.0 2 1 " + std::string(end) + " 1.001 1.0").model;
    const int conductor_node = 1, interface_end = boundary_last_node(m, 1);
    ASSERT_NEAR(m.node_r[std::size_t(interface_end)], 1.0 + c.gap, 1e-12);
    EXPECT_EQ(same_place(conductor_node, interface_end, m), c.same) << c.gap;
    EXPECT_EQ(same_place(interface_end, conductor_node, m), c.same) << c.gap;
  }
}
