// Normals, creepage lengths, node areas, surface resistances and
// "norvex.ara" of the boundary geometry stage, on small contours whose
// geometry is known by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "solver/run/compute_boundary_geometry.h"
#include "tests/support/small_problems.h"
#include "tests/support/stage_run_setup.h"
#include "tests/support/test_support.h"

namespace {

using namespace test_support;

const double pi = 4.0 * std::atan(1.0);

double degrees(double radians) { return double(radians) * 180.0 / pi; }

// A closed dielectric square (planar), travelled counterclockwise so that
// the normals point outwards: bottom edge nodes 0-1, right 2-3, top 4-5,
// left 6-7; corners at nodes 0, 2, 4 and 6.
const std::string square =
    "0 0 0 0.0\n1\n2\n1 4 1.0 2.0\n"
    "5 2 0.0 1.0 1.0 1.0\n5 2 1.0 1.0 1.0 2.0\n5 2 1.0 2.0 0.0 2.0\n5 2 0.0 2.0 0.0 1.0\n";

TEST(BoundaryGeometry, corner_normals_bisect_the_two_edges) {
  ScratchDir dir;
  WorkingDir in(dir.path());
  RunState run = stage_setup::prepare_run(square);
  compute_boundary_geometry(run);
  close_checked(run.report);
  // Edge normals 270 (bottom), 0 (right), 90 (top), 180 (left). The corner
  // between the bottom and the right edge straddles 0 / 360 degrees: its
  // bisector points down and to the right, at 315 degrees.
  const double expected[8] = {225, 270, 315, 0, 45, 90, 135, 180};
  for (int n = 0; n < 8; ++n) EXPECT_NEAR(degrees(run.normal_angle[n]), expected[n], 1e-4) << "node " << n;
}

TEST(BoundaryGeometry, full_circle_keeps_the_normal_of_its_first_node) {
  ScratchDir dir;
  WorkingDir in(dir.path());
  RunState run = stage_setup::prepare_run("0 0 0 0.0\n1\n2\n1 1 1.0 2.0\n4 8 0.0 3.0 1.0 1.0 0.0 360.0\n");
  compute_boundary_geometry(run);
  close_checked(run.report);
  // Outward normals of a circle travelled counterclockwise: node k at 45 k.
  for (int n = 0; n < 8; ++n) EXPECT_NEAR(degrees(run.normal_angle[n]), 45.0 * n, 1e-3) << "node " << n;
  // Creepage length of the full circle.
  const std::string report = read_file("norvex.out");
  const std::string label = "Creepage length of dielectric boundary   1 = ";
  const auto at = report.find(label);
  ASSERT_NE(at, std::string::npos);
  EXPECT_NEAR(std::stod(report.substr(at + label.size())), 2.0 * pi, 1e-5);
}

struct AreaCase {
  const char* name;
  std::string problem;
  double half_area;   // of every element
  double resistance;  // of every element, Ohm
};

TEST(BoundaryGeometry, node_areas_and_surface_resistances_of_straight_interfaces) {
  // Four elements of length 0.5 with a surface resistivity of 1e12 Ohm. In
  // the plane the half area is half the length and the resistance the
  // length times the resistivity; around the axis, on a cylinder of radius
  // 2, the half area is pi r L and the resistance L / (2 pi r) times it.
  const AreaCase cases[] = {
      {"planar line", "2 0 0 0.0 50.0\n1\n2\n0 1 1.0 3.0 1e25 1e25\n1 4 1e12 1.0 0.0 2.0\n", 0.25, 0.5e12},
      {"axisymmetric cylinder", "2 1 0 0.0 50.0\n1\n2\n0 1 1.0 3.0 1e25 1e25\n2 4 1e12 2.0 1.0 3.0\n",
       pi * 2.0 * 0.5, 0.5e12 / (2.0 * pi * 2.0)},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    WorkingDir in(dir.path());
    RunState run = stage_setup::prepare_run(c.problem);
    // Two charge ranges that overlap at nodes 2 and 3, and reach the last node.
    run.settings.charge_iterate = 1;
    run.settings.last_charge_range = 1;
    run.settings.charge_range_first = {0, 2};
    run.settings.charge_range_last = {4, 3};
    compute_boundary_geometry(run);
    close_checked(run.held_area_file);  // the run does this after the solution check
    close_checked(run.report);
    for (int e = 0; e < 4; ++e) {
      EXPECT_NEAR(run.element_half_area[e], c.half_area, 1e-5 * c.half_area) << c.name << " element " << e;
      EXPECT_NEAR(run.element_surface_resistance[e], c.resistance, 1e-5 * c.resistance) << c.name << " element " << e;
    }
    // The end nodes of the open line have one half area, the inner nodes two;
    // the last node is listed but never written to "norvex.ara".
    const double a = c.half_area;
    const double ara[] = {a, 2 * a, 2 * a, 2 * a, 2 * a, 2 * a};
    const auto lines = read_lines(dir / "norvex.ara");
    ASSERT_EQ(lines.size(), std::size(ara)) << c.name;
    for (std::size_t k = 0; k < lines.size(); ++k) EXPECT_NEAR(std::stod(lines[k]), ara[k], 1e-5) << c.name << k;
    const std::string report = read_file("norvex.out");
    const std::string label = "Node = 4\tArea = ";
    const auto at = report.find(label);
    ASSERT_NE(at, std::string::npos) << c.name;
    EXPECT_NEAR(std::stod(report.substr(at + label.size())), a, 1e-5) << c.name;
  }
}

TEST(BoundaryGeometry, conductors_only_give_the_headers_and_an_empty_area_file) {
  ScratchDir dir;
  WorkingDir in(dir.path());
  RunState run = stage_setup::prepare_run(small_problems::sphere_above_plane(2));
  const std::string echo = read_file("norvex.out");
  run.settings.charge_iterate = 1;
  compute_boundary_geometry(run);
  const std::string report = stage_setup::report_after_echo(run, echo);
  const std::string head = "**\t Normal angles at the collocation points\t**\n\nNode = 0\tNorm = 270.0000";
  const std::string tail = "\t\n\n**\t Surface area at the collocation points\t**\n\n";
  EXPECT_EQ(report.rfind(head, 0), 0u) << report;
  EXPECT_NE(report.find("\tNode = 1\tNorm = 0.000000\t\nNode = 2\tNorm = 90.0000"), std::string::npos) << report;
  ASSERT_GE(report.size(), tail.size());
  EXPECT_EQ(report.substr(report.size() - tail.size()), tail);
  EXPECT_EQ(report.find("Creepage"), std::string::npos);
  close_checked(run.held_area_file);
  EXPECT_EQ(read_file(dir / "norvex.ara"), "");
}

}  // namespace

// The node areas go to the driver only from a run whose solution passed its
// check: until the run closes the held file, the previous "norvex.ara" stays
// whole, and a run that ends before (an exception) leaves it as it was.
TEST(BoundaryGeometry, the_area_file_replaces_the_old_one_only_when_the_run_commits_it) {
  ScratchDir dir;
  WorkingDir in(dir.path());
  write_file("norvex.ara", "old areas\n");
  const auto geometry_of_a_charged_interface = [] {
    RunState run = stage_setup::prepare_run("0 1 0 0.0\n1\n2\n0 1 1.0 4.0\n4 4 0.0 2.0 1.0 1.0 -90.0 90.0\n");
    run.settings.charge_iterate = 1;
    run.settings.last_charge_range = 0;
    run.settings.charge_range_first = {0};
    run.settings.charge_range_last = {4};
    compute_boundary_geometry(run);
    return run;
  };
  {
    RunState run = geometry_of_a_charged_interface();
    EXPECT_EQ(read_file("norvex.ara"), "old areas\n");
    close_checked(run.report);
  }  // abandoned, as by a failed check
  EXPECT_EQ(read_file("norvex.ara"), "old areas\n");

  RunState run = geometry_of_a_charged_interface();
  close_checked(run.held_area_file);
  EXPECT_EQ(read_lines("norvex.ara").size(), 4u);  // nodes 0 to 3 of the range (the last is never written)
  close_checked(run.report);
}
