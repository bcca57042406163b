// The field at smooth nodes where the end-node rule of the elements met
// faults: between two elements of different lengths, and at the first node
// of a circle that starts at 360 degrees.
//
// Between two elements of different lengths:
// The tangential field of the node's own density is a principal value whose
// near part is -(q / 2 pi) ln(L_out / L_in); the end-node rule of each
// element alone cannot know the other's length. A sphere above the plane
// written as two arcs that meet at the equator, 40 and 80 elements (and
// the other way round, and finer), a smooth junction: the conductor's
// tangential stress there must vanish and its normal
// stress meet the image series, converging like every other node. Before,
// the tangential stress was 11 % of the normal one.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "solver/run/run_sequence.h"
#include "solver/run/run_state.h"
#include "tests/support/test_support.h"

namespace {

using namespace test_support;

// The field of the sphere of radius 1 m at 100 V, centre 2 m above the
// plane, from its image series (point charges in units of 4 pi eps0).
double sphere_field(double r, double z) {
  double q = 100.0, height = 2.0, er = 0.0, ez = 0.0;
  for (int k = 0; k < 60; ++k) {
    for (const double sign : {1.0, -1.0}) {
      const double dz = z - sign * height, d3 = std::pow(r * r + dz * dz, 1.5);
      er += sign * q * r / d3;
      ez += sign * q * dz / d3;
    }
    const double d = 2.0 + height;
    q /= d;
    height = 2.0 - 1.0 / d;
  }
  return std::hypot(er, ez);
}

// Solves a problem text in dir, in this process; `adjust` changes the model
// after reading.
template <class Adjust>
RunState solved(const ScratchDir& dir, const std::string& problem, Adjust&& adjust) {
  write_file(dir / "norvex.in", problem);
  write_file(dir / "fnam.in", "a b c d\n");
  RunState run;
  run.run_mode = -1.0;
  run.directory = dir.path();
  run.console = false;
  load_problem(run);
  adjust(run.model);
  compute_results(run);
  close_checked(run.report);
  return run;
}

TEST(SmoothNodeField, a_smooth_node_between_elements_of_different_lengths_has_no_tangential_stress) {
  const double exact = sphere_field(1.0, 2.0);
  struct Case {
    int below, above;
    double tangential, normal;  // bounds relative to the exact stress
  };
  // Measured: tangential 4.3e-6, 4.2e-6, 1.1e-6 of the stress; the normal
  // stress as close as at the neighbouring nodes.
  for (const Case c : {Case{40, 80, 2e-5, 1e-4}, Case{80, 40, 2e-5, 1e-4}, Case{80, 160, 5e-6, 3e-5}}) {
    SCOPED_TRACE(std::to_string(c.below) + " and " + std::to_string(c.above) + " elements");
    ScratchDir dir;
    // The two arcs share their tangent at the equator: a smooth junction,
    // evaluated as a smooth node rather than a corner.
    const RunState run = solved(dir,
                                "0 1 0 0.0\n1\n1\n0 2 100.0\n4 " + std::to_string(c.below) +
                                    " 0.0 2.0 1.0 1.0 -90.0 0.0\n4 " + std::to_string(c.above) +
                                    " 0.0 2.0 1.0 1.0 0.0 90.0\n",
                                [](ProblemModel&) {});
    const int m = c.below;
    EXPECT_LT(std::fabs(run.node_et1[m].re) / exact, c.tangential);
    EXPECT_LT(std::fabs(run.node_en1[m].re - exact) / exact, c.normal);
  }
}

// A grounded cylinder of radius 0.2 m round a 10 kV wire of 2 mm radius
// (planar, centre 1 m up), the cylinder written from 360 to 0 degrees:
// its first node is placed at 2 pi and reached by the closing element at
// 0, the same point to the last digit of a coordinate, which the end-node
// rule (whose points come within 1e-12 of an element length of the node)
// must not see. The tangential stress vanishes there as at every node, and
// the normal stress is V / (R ln(R / r)). Measured 0.3 % tangential before.
TEST(SmoothNodeField, the_first_node_of_a_circle_written_from_360_degrees_has_no_tangential_stress) {
  const double exact = 10000.0 / (0.2 * std::log(100.0));
  for (const std::string cylinder : {"360.0 0.0", "0.0 360.0"}) {
    SCOPED_TRACE(cylinder);
    ScratchDir dir;
    const RunState run = solved(dir,
                                "0 0 0 0.0\n2\n1 1\n1 1 10000.0\n4 40 0.0 1.0 0.002 0.002 0.0 360.0\n1 1 0.0\n"
                                "4 120 0.0 1.0 0.2 0.2 " + cylinder + "\n",
                                [](ProblemModel&) {});
    const int first = boundary_first_node(run.model, 1);
    // (Written the other way round, side 1 of the cylinder faces outwards,
    // where the field is zero.)
    const bool inwards = cylinder == "360.0 0.0";
    for (const int m : {first, first + 1, boundary_last_node(run.model, 1)}) {
      EXPECT_LT(std::fabs(run.node_et1[m].re) / exact, 1e-8) << "node " << m;
      if (inwards) {
        EXPECT_LT(std::fabs(std::fabs(run.node_en1[m].re) - exact) / exact, 1e-4) << "node " << m;
      }
    }
  }
}

}  // namespace
