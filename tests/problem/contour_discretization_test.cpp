// Discretization of contour segments into nodes and elements: equal
// parameter steps, attachment of a segment to the end of the one before, the
// arc corrections with their echo lines, two-point segments and the junction
// bookkeeping.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "solver/problem/geometric_measures.h"
#include "tests/support/problem_reading.h"

namespace {

using problem_test::contains;
using problem_test::read_problem_text;

const double pi = 4.0 * std::atan(1.0);

// Planar problem, one open conductor at 1 V made of the given segments.
std::string planar_conductor(int segments, const std::string& blocks) {
  return "0 2 0 0.0 1 1 0 " + std::to_string(segments) + " 1.0 " + blocks;
}

struct Point {
  double r, z;
};

void expect_nodes(const ProblemModel& m, const std::vector<Point>& expected) {
  ASSERT_EQ(m.last_node + 1, static_cast<int>(expected.size()));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(m.node_r[i], expected[i].r, 1e-6) << "node " << i;
    EXPECT_NEAR(m.node_z[i], expected[i].z, 1e-6) << "node " << i;
  }
}

struct StraightCase {
  const char* name;
  const char* segment;
  std::vector<Point> nodes;
  double angle;              // element direction stored on every node
  std::vector<double> params;
};

TEST(ContourDiscretization, straight_segments_take_equal_parameter_steps) {
  const double half_pi = static_cast<double>(pi / 2.0);
  const double south_east = static_cast<double>(7.0 * pi / 4.0);
  const StraightCase cases[] = {
      {"along r", "1 4 1.0 0.0 10.0", {{0, 1}, {2.5, 1}, {5, 1}, {7.5, 1}, {10, 1}}, 0.0, {0, 2.5, 5, 7.5, 10}},
      {"along r towards smaller r", "1 4 1.0 10.0 0.0", {{10, 1}, {7.5, 1}, {5, 1}, {2.5, 1}, {0, 1}}, 0.0,
       {10, 7.5, 5, 2.5, 0}},
      {"along z", "2 2 3.0 1.0 2.0", {{3, 1}, {3, 1.5}, {3, 2}}, half_pi, {1, 1.5, 2}},
      {"angled at 135 degrees", "3 2 2.0 135.0 1.0 3.0", {{2, 1}, {1, 2}, {0, 3}}, static_cast<double>(0.75 * pi),
       {1, 2, 3}},
      {"two points on a line along r", "5 2 0.0 1.0 2.0 1.0", {{0, 1}, {1, 1}, {2, 1}}, 0.0, {0, 1, 2}},
      {"two points on a line along z", "5 3 1.0 0.0 1.0 3.0", {{1, 0}, {1, 1}, {1, 2}, {1, 3}}, half_pi, {0, 1, 2, 3}},
      {"two points on a slanted line", "5 2 0.0 2.0 1.0 1.0", {{0, 2}, {0.5, 1.5}, {1, 1}}, south_east, {2, 1.5, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = read_problem_text(planar_conductor(1, c.segment));
    const ProblemModel& m = r.model;
    expect_nodes(m, c.nodes);
    for (int i = 0; i <= m.last_node; ++i) {
      EXPECT_EQ(m.element_type[i], ElementKind::straight);
      EXPECT_DOUBLE_EQ(m.element_angle[i], c.angle) << "node " << i;
      EXPECT_DOUBLE_EQ(m.node_param[i], c.params[i]) << "node " << i;
    }
  }
}

// The angle 7 pi / 4 echoes as 315 degrees.
TEST(ContourDiscretization, two_point_segment_echoes_its_converted_parameters) {
  const auto r = read_problem_text(planar_conductor(1, "5 2 0.0 2.0 1.0 1.0"));
  EXPECT_TRUE(contains(r.echo, "## r1 for straight line segment  1 = 0.000000\n"
                               "## x1 for straight line segment  1 = 2.000000\n"
                               "** For segment  1 --  Starting param = 2.000000\tEnding param = 1.000000\n\n"))
      << r.echo;
  EXPECT_TRUE(contains(r.echo, "Node = 1   r = 0.500000\tz = 1.500000\tAngle = 315.000000\tParam = 1.500000\n"))
      << r.echo;
}

struct ArcAfterArcCase {
  const char* name;
  double first_start, first_end;     // degrees
  double second_start, second_end;   // as written in the file
  double used_start;                 // where the second arc really starts
};

// A unit circle about (0, 2); the second arc names a wrong centre, which the
// continuation moves so that the arc starts at the junction node.
TEST(ContourDiscretization, arc_after_arc_starts_at_the_junction) {
  const ArcAfterArcCase cases[] = {
      {"same sense, start a little off", 0, 90, 95, 180, 90},
      {"same sense, start half a turn away is kept", 0, 90, 270, 360, 270},
      {"opposite sense turns half a turn", 0, 90, 90, 0, 270},
      {"same sense across 360", 270, 360, 5, 90, 0},
      {"clockwise continued clockwise", 90, 0, 3, -90, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    char blocks[200];
    std::snprintf(blocks, sizeof blocks, "4 2 0.0 2.0 1.0 1.0 %g %g 4 2 5.0 5.0 1.0 1.0 %g %g", double(c.first_start),
                  double(c.first_end), double(c.second_start), double(c.second_end));
    const auto r = read_problem_text(planar_conductor(2, blocks));
    const ProblemModel& m = r.model;
    ASSERT_EQ(m.last_node, 4);
    char params[120];
    std::snprintf(params, sizeof params, "** For segment  2 --  Starting param = %f\tEnding param = %f\n\n",
                  double(c.used_start), double(c.second_end));
    EXPECT_TRUE(contains(r.echo, params)) << r.echo;
    EXPECT_FALSE(contains(r.echo, "changed to"));
    // The junction node stays where the first arc ended; the second arc's
    // centre follows from it.
    const double end = c.first_end * pi / 180.0;
    const double start = c.used_start * pi / 180.0;
    EXPECT_NEAR(m.node_r[2], std::cos(end), 1e-6);
    EXPECT_NEAR(m.node_z[2], 2.0 + std::sin(end), 1e-6);
    EXPECT_NEAR(m.element_rc[2], std::cos(end) - std::cos(start), 1e-6);
    EXPECT_NEAR(m.element_zc[2], 2.0 + std::sin(end) - std::sin(start), 1e-6);
    EXPECT_NEAR(m.node_param[2], start, 1e-6);
    EXPECT_NEAR(m.junction_param[0][0], end, 1e-6);
  }
}

// An angled line from (1, 1) at 45 degrees up to z = 2, then an arc whose
// start (2.2, 2) is off the line's end (2, 2): the junction node moves onto
// the arc and the line's last element turns towards it.
TEST(ContourDiscretization, arc_after_angled_line_moves_the_junction_node) {
  const auto r = read_problem_text(planar_conductor(2, "3 2 1.0 45.0 1.0 2.0 4 2 3.2 2.0 1.0 1.0 180.0 90.0"));
  const ProblemModel& m = r.model;
  ASSERT_EQ(m.last_node, 4);
  EXPECT_DOUBLE_EQ(m.node_r[2], 2.2);
  EXPECT_NEAR(m.node_z[2], 2.0, 1e-6);
  const double turned = std::atan2(0.5, 0.7);
  EXPECT_NEAR(m.element_angle[1], turned, 1e-6);
  EXPECT_DOUBLE_EQ(m.element_angle[0], static_cast<double>(pi / 4.0));
  EXPECT_DOUBLE_EQ(m.junction_param[0][0], 2.0);
  char lines[300];
  std::snprintf(lines, sizeof lines,
                "## Semi-minor radius for elliptical segment  2 = 1.000000\n"
                "Angle of element    1 changed to ->  %f\n"
                "Parameter of end node of last segment changed to ->  2.000000\n"
                "** For segment  2 --  Starting param = 180.000000\tEnding param = 90.000000\n\n",
                double(m.element_angle[1]));
  EXPECT_TRUE(contains(r.echo, lines)) << r.echo;
  EXPECT_TRUE(contains(r.echo, "Node = 2  r = 2.200000\tz = 2.000000\trc = 3.200000\txc = 2.000000\n"
                               "  A = 1.000000\tB = 1.000000\tParam = 180.000000\n"))
      << r.echo;
}

// After a line along r the junction parameter is the moved node's r.
TEST(ContourDiscretization, arc_after_line_along_r_takes_r_as_junction_parameter) {
  const auto r = read_problem_text(planar_conductor(2, "1 2 1.0 0.0 2.0 4 2 3.5 2.0 1.0 1.0 -90.0 0.0"));
  const ProblemModel& m = r.model;
  EXPECT_NEAR(m.node_r[2], 3.5, 1e-6);
  EXPECT_DOUBLE_EQ(m.junction_param[0][0], m.node_r[2]);
  EXPECT_TRUE(contains(r.echo, "Parameter of end node of last segment changed to ->  3.500000\n"));
  EXPECT_FALSE(contains(r.echo, "Angle of element"));
}

// Two segments whose second is attached to the first: along r at z = 1 to
// (1, 1), then along z to 3, though the file puts that line at r = 5.
TEST(ContourDiscretization, open_dielectric_boundary_ends_where_the_file_says) {
  const std::string segments = "1 1 1.0 0.0 1.0 2 1 5.0 1.0 3.0";
  const auto dielectric = read_problem_text("0 2 0 0.0 1 2 0 2 1.0 1.0 " + segments);
  expect_nodes(dielectric.model, {{0, 1}, {1, 1}, {5, 3}});
  EXPECT_DOUBLE_EQ(dielectric.model.node_param[2], 3.0);
  EXPECT_TRUE(contains(dielectric.echo, "Node = 2   r = 5.000000\tz = 3.000000"));

  const auto conductor = read_problem_text("0 2 0 0.0 1 1 0 2 1.0 " + segments);
  expect_nodes(conductor.model, {{0, 1}, {1, 1}, {1, 3}});

  // One segment: the end of the segment itself.
  const auto single = read_problem_text("0 2 0 0.0 1 2 0 1 1.0 1.0 2 2 5.0 1.0 3.0");
  expect_nodes(single.model, {{5, 1}, {5, 2}, {5, 3}});
}

TEST(ContourDiscretization, open_boundary_junction_keeps_both_parameters) {
  // 3 elements along r, then 4 along z: nodes 0 to 7.
  const auto r = read_problem_text(planar_conductor(2, "1 3 1.0 0.0 3.0 2 4 9.0 1.0 5.0"));
  const ProblemModel& m = r.model;
  ASSERT_EQ(m.last_node, 7);
  EXPECT_EQ(m.last_junction[0], 0);
  EXPECT_EQ(m.junction_element[0][0], 2);
  EXPECT_EQ(m.junction_node[0][0], 3);
  EXPECT_DOUBLE_EQ(m.junction_param[0][0], 3.0);
  EXPECT_DOUBLE_EQ(m.node_param[3], 1.0);
  EXPECT_EQ(m.boundary_node_range[0], 0);
  EXPECT_EQ(m.boundary_node_range[1], 6);
  EXPECT_EQ(m.boundary_node_range[2], 7);
  EXPECT_EQ(m.boundary_elements[0], 7);
  EXPECT_EQ(element_end(m, 2).node, 3);
  EXPECT_DOUBLE_EQ(element_end(m, 2).param, 3.0);
}

TEST(ContourDiscretization, closed_boundary_ends_at_its_first_node) {
  // A conductor above an open one: half circle of 4 elements closed by a
  // line of 2 along the axis; the second boundary starts at node 6.
  const auto r = read_problem_text(
      "0 1 0 0.0 2 1 1 "
      "1 2 1.0 4 4 0.0 2.0 1.0 1.0 -90.0 90.0 2 2 0.0 3.0 1.0 "
      "0 1 0.0 1 2 0.5 2.0 4.0");
  const ProblemModel& m = r.model;
  ASSERT_EQ(m.last_node, 8);
  EXPECT_EQ(m.last_junction[0], 1);
  EXPECT_EQ(m.junction_element[0][0], 3);
  EXPECT_EQ(m.junction_node[0][0], 4);
  EXPECT_NEAR(m.junction_param[0][0], pi / 2.0, 1e-6);
  EXPECT_EQ(m.junction_element[0][1], 5);
  EXPECT_EQ(m.junction_node[0][1], 0);
  EXPECT_DOUBLE_EQ(m.junction_param[0][1], 1.0);
  EXPECT_EQ(m.boundary_node_range[1], 5);
  EXPECT_EQ(m.boundary_node_range[2], 5);
  EXPECT_EQ(m.boundary_node_range[3], 6);
  EXPECT_EQ(element_end(m, 5).node, 0);
  EXPECT_DOUBLE_EQ(element_end(m, 5).param, 1.0);
  EXPECT_NEAR(m.node_z[5], 2.0, 1e-6);
  EXPECT_FALSE(contains(r.echo, "Node = 6   r = 0.000000"));
}

TEST(ContourDiscretization, full_ellipse_has_no_junction_and_wraps_to_node_0) {
  const auto r = read_problem_text("0 2 0 0.0 1 1 1 1 1.0 4 4 0.0 3.0 2.0 1.0 0.0 360.0");
  const ProblemModel& m = r.model;
  expect_nodes(m, {{2, 3}, {0, 4}, {-2, 3}, {0, 2}});
  EXPECT_EQ(m.last_junction[0], -1);
  EXPECT_EQ(element_end(m, 3).node, 0);
  // The closing element from 270 degrees runs on to a full turn (the end of
  // its segment, not the first node's 0): a quarter of the ellipse like the
  // others.
  EXPECT_EQ(element_end(m, 3).param, 2.0 * pi);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(element_length(i, m), element_length(0, m), 1e-6) << "element " << i;
  EXPECT_TRUE(contains(r.echo, "\n----\t\tNo. of elements in Boundary  1 =    4\t\t----\n\n"));
}

}  // namespace
