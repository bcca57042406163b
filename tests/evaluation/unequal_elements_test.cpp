// The field at a smooth node between two elements of different lengths.
// The tangential field of the node's own density is a principal value whose
// near part is -(q / 2 pi) ln(L_out / L_in); the end-node rule of each
// element alone cannot know the other's length. A sphere above the plane
// written as two arcs that meet at the equator, 40 and 80 elements (and
// the other way round, and finer), with the junction counted as a smooth
// node: the conductor's tangential stress there must vanish and its normal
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

TEST(UnequalElements, a_smooth_node_between_elements_of_different_lengths_has_no_tangential_stress) {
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
    write_file(dir / "norvex.in", "0 1 0 0.0\n1\n1\n0 2 100.0\n4 " + std::to_string(c.below) +
                                      " 0.0 2.0 1.0 1.0 -90.0 0.0\n4 " + std::to_string(c.above) +
                                      " 0.0 2.0 1.0 1.0 0.0 90.0\n");
    write_file(dir / "fnam.in", "a b c d\n");
    RunState run;
    run.run_mode = -1.0;
    run.directory = dir.path();
    run.console = false;
    load_problem(run);
    // The two arcs share their tangent at the equator: evaluated as a
    // smooth node rather than a corner.
    run.model.last_junction[0] = -1;
    compute_results(run);
    const int m = c.below;
    EXPECT_LT(std::fabs(run.node_et1[m].re) / exact, c.tangential);
    EXPECT_LT(std::fabs(run.node_en1[m].re - exact) / exact, c.normal);
    close_checked(run.report);
  }
}

}  // namespace
