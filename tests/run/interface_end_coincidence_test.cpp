// An insulator wall standing under a round electrode, its end written at one
// of the electrode's nodes: wherever a rounding puts the end (inside the
// metal or outside it, along the contour or across it), an end within the
// coincidence reach of the node is that node, a triple point, and the
// results are those of the exact end. An end further along the contour lies
// between the nodes (refused with the segment to split); one pushed into the
// metal away from a node runs into the electrode (refused as a crossing).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "solver/base/physical_constants.h"
#include "solver/base/run_error.h"
#include "solver/numerics/assemble_system.h"
#include "solver/problem/geometric_measures.h"
#include "solver/run/run_state.h"
#include "solver/run/solve_in_directory.h"
#include "tests/support/test_support.h"

namespace {

using namespace test_support;

std::string number(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

// A unit sphere (axisymmetric: an arc from the bottom to the top of the
// axis) or cylinder (planar: a closed circle, with a second wall mirrored
// so that the solid between the walls is closed) centred 2 m above the
// plane, at 100 V; the wall at r stands on the plane, permittivity 4 inside,
// and ends at height z.
struct Arrangement {
  Geometry geometry;
  int elements;       // on the electrode
  double node_angle;  // radians, the node the wall is meant to end at
  int wall_elements;
  double element_angle() const { return (geometry == Geometry::axisymmetric ? pi : 2.0 * pi) / elements; }
  double element_length() const { return 2.0 * std::sin(0.5 * element_angle()); }
  std::string problem(double r, double z) const {
    const double c = std::cos(node_angle), z_node = 2.0 + std::sin(node_angle);
    if (geometry == Geometry::axisymmetric)
      return "0 1 0 0.0\n2\n1 2\n0 1 100.0\n4 " + std::to_string(elements) +
             " 0.0 2.0 1.0 1.0 -90.0 90.0\n0 1 1.0 4.0\n2 " + std::to_string(wall_elements) + " " + number(r) + " 0.0 " + number(z) + "\n";
    return "0 0 0 0.0\n3\n1 2 2\n1 1 100.0\n4 " + std::to_string(elements) +
           " 0.0 2.0 1.0 1.0 -90.0 270.0\n0 1 1.0 4.0\n2 " + std::to_string(wall_elements) + " " + number(r) + " 0.0 " + number(z) +
           "\n0 1 1.0 4.0\n2 20 " + number(-c) + " " + number(z_node) + " 0.0\n";
  }
  // The point of the electrode at angle a, moved by `along` (counter-
  // clockwise) and `out` (away from the centre), in element lengths.
  std::pair<double, double> point(double a, double along, double out) const {
    const double h = element_length();
    return {std::cos(a) + h * (-std::sin(a) * along + std::cos(a) * out),
            2.0 + std::sin(a) + h * (std::cos(a) * along + std::sin(a) * out)};
  }
};

struct Outcome {
  std::optional<RunState> run;
  std::string error;
};

Outcome solve(const Arrangement& a, std::pair<double, double> end) {
  ScratchDir dir;
  Outcome o;
  try {
    o.run = solve_in_directory(a.problem(end.first, end.second), "electrode unused wall wall_s2 other other_s2\n",
                               dir.path(), 1);
  } catch (const RunError& e) {
    o.error = e.what();
  }
  return o;
}

// The wall's end element a little shorter than the electrode's (20
// elements), and ten times shorter (200).
const Arrangement arrangements[] = {
    {Geometry::axisymmetric, 40, -pi / 4.0, 20},  // node 10 of the sphere
    {Geometry::planar, 40, -pi / 4.0, 20},        // node 5 of the cylinder
    {Geometry::axisymmetric, 40, -pi / 4.0, 200},
    {Geometry::planar, 40, -pi / 4.0, 200},
};

std::string arrangement_name(const Arrangement& a) {
  return std::string(a.geometry == Geometry::axisymmetric ? "axisymmetric" : "planar") + ", wall of " +
         std::to_string(a.wall_elements) + " elements";
}

TEST(InterfaceEndCoincidence, an_end_within_the_reach_of_a_node_is_a_triple_point_whichever_side_it_lies) {
  struct Move {
    double along, out;  // element lengths
  };
  const std::vector<Move> moves = {{1e-15, 0.0}, {-1e-15, 0.0}, {0.0, 1e-15}, {0.0, -1e-15},
                                   {1e-9, 0.0},  {-1e-9, 0.0},  {0.0, 1e-9},  {0.0, -1e-9}};
  for (const Arrangement& a : arrangements) {
    SCOPED_TRACE(arrangement_name(a));
    const Outcome exact = solve(a, a.point(a.node_angle, 0.0, 0.0));
    ASSERT_TRUE(exact.run) << exact.error;
    const RunState& e = *exact.run;
    const int wall_end = boundary_last_node(e.model, 1);
    ASSERT_TRUE(is_triple_point(e.model, wall_end));
    double scale = 0.0;
    for (int n = 0; n <= e.model.last_node; ++n) scale = std::max(scale, std::fabs(e.charge_density[std::size_t(n)].re));
    for (const Move& m : moves) {
      SCOPED_TRACE("along " + number(m.along) + ", out " + number(m.out));
      const Outcome moved = solve(a, a.point(a.node_angle, m.along, m.out));
      ASSERT_TRUE(moved.run) << moved.error;
      const RunState& r = *moved.run;
      ASSERT_EQ(r.model.last_node, e.model.last_node);
      EXPECT_TRUE(is_triple_point(r.model, wall_end));
      for (int n = 0; n <= r.model.last_node; ++n)
        EXPECT_NEAR(std::fabs(r.charge_density[std::size_t(n)].re - e.charge_density[std::size_t(n)].re), 0.0, 1e-6 * scale)
            << "node " << n;
    }
  }
}

TEST(InterfaceEndCoincidence, an_end_between_nodes_or_pushed_into_the_metal_is_refused_as_the_rules_say) {
  struct Case {
    const char* name;
    double angle_steps;  // element angles from the node, along the electrode
    double out;          // element lengths away from the centre
    const char* said;
  };
  const std::vector<Case> cases = {
      {"half an element along", 0.5, 0.0, "Split segment 1 of boundary 1"},
      {"half an element back", -0.5, 0.0, "Split segment 1 of boundary 1"},
      {"into the metal between nodes", 0.5, -0.01, "runs into boundary 1 (a conductor)"},
      {"into the metal between nodes, back", -0.5, -0.01, "runs into boundary 1 (a conductor)"},
  };
  for (const Arrangement& a : arrangements) {
    for (const Case& c : cases) {
      SCOPED_TRACE(arrangement_name(a) + ", " + c.name);
      const Outcome o = solve(a, a.point(a.node_angle + c.angle_steps * a.element_angle(), 0.0, c.out));
      EXPECT_FALSE(o.run);
      EXPECT_NE(o.error.find(c.said), std::string::npos) << o.error;
      EXPECT_NE(o.error.find("norvex.in, line 7"), std::string::npos) << o.error;
    }
  }
}

}  // namespace
