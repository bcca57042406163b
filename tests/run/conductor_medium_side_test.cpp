// Which side of a conductor is the metal, from the contour's shape: the
// direction of travel, a cavity's wall around other boundaries, a contour
// closed off by the axis, a sheet with free edges, and a contour that ends
// on another conductor.
#include <gtest/gtest.h>

#include <string>

#include "solver/run/conductor_medium_side.h"
#include "solver/run/run_state.h"
#include "tests/support/small_problems.h"
#include "tests/support/stage_run_setup.h"
#include "tests/support/test_support.h"

namespace {

using namespace test_support;

// The sides of boundary b of a problem, read as a run reads it.
ConductorSides sides_of(const std::string& problem, int b) {
  ScratchDir dir;
  WorkingDir in(dir.path());
  RunState run = stage_setup::prepare_run(problem);
  close_checked(run.report);
  return conductor_sides(run.model, b);
}

TEST(ConductorMediumSide, the_metal_side_follows_the_shape_and_the_direction_of_travel) {
  struct Case {
    const char* name;
    std::string problem;
    int boundary;  // 0-based
    ConductorSides expected;
  };
  const std::string planar = "0 0 0 0.0\n";
  const std::string axisymmetric = "0 1 0 0.0\n";
  const Case cases[] = {
      {"sphere from its lowest point up", small_problems::sphere_above_plane(12), 0, ConductorSides::medium_on_side1},
      {"sphere from its highest point down", axisymmetric + "1\n1\n0 1 100.0\n4 12 0.0 2.0 1.0 1.0 90.0 -90.0\n", 0,
       ConductorSides::metal_on_side1},
      {"circle anticlockwise", planar + "1\n1\n1 1 100.0\n4 16 0.0 2.0 0.5 0.5 0.0 360.0\n", 0,
       ConductorSides::medium_on_side1},
      {"circle clockwise", planar + "1\n1\n1 1 100.0\n4 16 0.0 2.0 0.5 0.5 360.0 0.0\n", 0,
       ConductorSides::metal_on_side1},
      {"outer cylinder clockwise around a wire",
       planar + "2\n1 1\n1 1 100.0\n4 16 0.0 2.0 0.1 0.1 0.0 360.0\n1 1 0.0\n4 32 0.0 2.0 1.0 1.0 360.0 0.0\n", 1,
       ConductorSides::medium_on_side1},
      {"outer cylinder anticlockwise around a wire",
       planar + "2\n1 1\n1 1 100.0\n4 16 0.0 2.0 0.1 0.1 0.0 360.0\n1 1 0.0\n4 32 0.0 2.0 1.0 1.0 0.0 360.0\n", 1,
       ConductorSides::metal_on_side1},
      {"electrode on an insulator post, closed off by the axis",
       read_file(source_dir() / "examples" / "post_insulator" / "norvex.in"), 0, ConductorSides::medium_on_side1},
      {"disc electrode from the axis out", read_file(source_dir() / "examples" / "driver_volume_resistivity" / "norvex.in"),
       0, ConductorSides::sheet},
      {"planar strip", read_file(source_dir() / "examples" / "floating_shield" / "norvex.in"), 0, ConductorSides::sheet},
      {"half of a body, ending on the other half",
       planar + "2\n1 1\n0 1 100.0\n4 8 0.0 2.0 0.5 0.5 0.0 180.0\n0 1 100.0\n4 8 0.0 2.0 0.5 0.5 180.0 360.0\n", 0,
       ConductorSides::undecided},
  };
  for (const Case& c : cases) EXPECT_EQ(sides_of(c.problem, c.boundary), c.expected) << c.name;
}

// The decision does not depend on where the arrangement lies or on its
// unit of length.
TEST(ConductorMediumSide, moving_or_scaling_the_arrangement_keeps_the_decision) {
  for (const char* circle : {"4 16 0.0 2.0 0.5 0.5 0.0 360.0", "4 16 1000.0 2.0 0.5 0.5 360.0 0.0",
                             "4 16 0.0 2e-3 5e-4 5e-4 0.0 360.0", "4 16 -1e4 3e4 1e4 1e4 360.0 0.0"}) {
    const bool anticlockwise = std::string(circle).find("0.0 360.0") != std::string::npos;
    EXPECT_EQ(sides_of(std::string("0 0 0 0.0\n1\n1\n1 1 100.0\n") + circle + "\n", 0),
              anticlockwise ? ConductorSides::medium_on_side1 : ConductorSides::metal_on_side1)
        << circle;
  }
}

}  // namespace
