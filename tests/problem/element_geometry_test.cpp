// The element geometry every layer asks: ranges that follow the segment as
// written, points, directions and the parameter of a nearby point, and the
// test that tells a smooth junction from a corner.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "solver/problem/element_geometry.h"
#include "tests/support/problem_reading.h"

namespace {

using problem_test::read_problem_text;

const double pi = 4.0 * std::atan(1.0);

// One conductor of the given closed flag and segments, planar.
ProblemModel contour(int closed, int segments, const std::string& body) {
  return read_problem_text("0 0 0 0.0\n1\n1\n" + std::to_string(closed) + " " + std::to_string(segments) +
                           " 100.0\n" + body)
      .model;
}

TEST(ElementGeometry, the_closing_element_of_a_circle_ends_a_full_turn_on_from_any_start) {
  const double deg = pi / 180.0;
  for (const double start : {-180.0, -90.0, 0.0, 90.0, 450.0}) {
    for (const double sweep : {360.0, -360.0}) {
      const ProblemModel m = contour(1, 1, "4 8 0.0 2.0 0.5 0.5 " + std::to_string(start) + " " +
                                               std::to_string(start + sweep) + "\n");
      for (int e = 0; e < 8; ++e) {
        const ParameterRange range = element_range(m, e);
        EXPECT_NEAR(range.t1 - range.t0, sweep / 8.0 * deg, 1e-12) << start << " element " << e;
      }
      const ParameterRange closing = element_range(m, 7);
      EXPECT_NEAR(closing.t1, (start + sweep) * deg, 1e-12) << start;
      // It ends where the contour starts.
      const ElementPoint end = element_point(m, 7, closing.t1);
      EXPECT_NEAR(end.r, m.node_r[0], 1e-12);
      EXPECT_NEAR(end.z, m.node_z[0], 1e-12);
    }
  }
}

TEST(ElementGeometry, tangents_normals_and_parameters_agree_with_the_points) {
  const struct {
    const char* name;
    std::string body;
  } cases[] = {
      {"along r, backwards", "1 2 1.0 3.0 1.0\n"},
      {"along z", "2 2 1.0 1.0 3.0\n"},
      {"sloped, downwards", "5 2 1.0 3.0 2.0 1.5\n"},
      {"circle, counterclockwise", "4 3 0.0 3.0 1.0 1.0 -30.0 60.0\n"},
      {"ellipse, clockwise", "4 3 0.0 3.0 2.0 0.5 200.0 100.0\n"},
  };
  for (const auto& c : cases) {
    const ProblemModel m = contour(0, 1, c.body);
    for (int e = 0; e < 2; ++e) {
      const ElementShape shape = element_shape(m, e);
      // The curve runs through its nodes.
      const ElementPoint start = shape_point(shape, shape.t0), end = shape_point(shape, shape.t1);
      EXPECT_NEAR(start.r, m.node_r[e], 1e-12) << c.name;
      EXPECT_NEAR(end.z, m.node_z[e + 1], 1e-12) << c.name;
      const double t = 0.7 * shape.t0 + 0.3 * shape.t1, h = 1e-6 * (shape.t1 - shape.t0);
      const ElementPoint a = shape_point(shape, t - h), b = shape_point(shape, t + h);
      const double chord = std::hypot(b.r - a.r, b.z - a.z);
      // |ds/dt| and the tangent in the direction of travel.
      EXPECT_NEAR(shape_speed(shape, t) * std::fabs(2.0 * h), chord, 1e-8 * chord) << c.name;
      const ElementDirection tangent = shape_tangent(shape, t), normal = shape_normal(shape, t);
      EXPECT_NEAR(tangent.r, (b.r - a.r) / chord, 1e-8) << c.name;
      EXPECT_NEAR(tangent.z, (b.z - a.z) / chord, 1e-8) << c.name;
      // The normal on the right-hand side: tangent x normal points into the page.
      EXPECT_NEAR(tangent.r * normal.z - tangent.z * normal.r, -1.0, 1e-12) << c.name;
      // A point off the element, along its normal, has the parameter of its foot.
      const ElementPoint on = shape_point(shape, t);
      const double off = 1e-3 * chord / std::fabs(2.0 * h) * std::fabs(shape.t1 - shape.t0);
      EXPECT_NEAR(element_parameter_of_point(m, e, on.r + off * normal.r, on.z + off * normal.z), t,
                  1e-9 * std::fabs(shape.t1 - shape.t0) + (shape.kind == ElementKind::arc && shape.a != shape.b ? 1e-3 : 0.0))
          << c.name;
    }
  }
}

TEST(ElementGeometry, junctions_are_smooth_where_the_tangent_carries_on) {
  const struct {
    const char* name;
    int closed, segments;
    std::string body;
    int junction;  // node
    bool smooth;
  } cases[] = {
      {"circle of two arcs", 1, 2, "4 4 0.0 2.0 0.5 0.5 0.0 180.0\n4 4 0.0 2.0 0.5 0.5 180.0 360.0\n", 4, true},
      {"closing junction of the same circle", 1, 2, "4 4 0.0 2.0 0.5 0.5 0.0 180.0\n4 4 0.0 2.0 0.5 0.5 180.0 360.0\n",
       0, true},
      {"line split in two", 0, 2, "1 3 1.0 0.0 1.0\n1 2 1.0 1.0 3.0\n", 3, true},
      {"line running into a tangent arc", 0, 2, "2 3 1.0 1.0 2.0\n4 4 1.5 2.0 0.5 0.5 180.0 90.0\n", 3, true},
      {"right-angled corner", 0, 2, "1 3 1.0 0.0 1.0\n2 2 1.0 1.0 2.0\n", 3, false},
      {"kink of 2 degrees", 0, 2, "5 3 0.0 1.0 1.0 1.0\n5 2 1.0 1.0 2.0 1.0349\n", 3, false},
      {"kink of half a degree", 0, 2, "5 3 0.0 1.0 1.0 1.0\n5 2 1.0 1.0 2.0 1.0087\n", 3, true},
      {"not a junction", 0, 1, "1 3 1.0 0.0 1.0\n", 1, false},
  };
  for (const auto& c : cases) {
    const ProblemModel m = contour(c.closed, c.segments, c.body);
    EXPECT_EQ(junction_is_smooth(m, c.junction), c.smooth) << c.name;
  }
}

}  // namespace
