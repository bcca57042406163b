// The medium next to each element of a conductor, which turns its total
// charge into its free charge: an electrode resting on an insulator post is
// in the solid only where it lies on the post, a coated conductor is in its
// coating everywhere, and without interfaces everything is in air.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "solver/run/conductor_medium.h"
#include "solver/run/map_regions.h"
#include "solver/run/run_state.h"
#include "tests/support/small_problems.h"
#include "tests/support/stage_run_setup.h"
#include "tests/support/test_support.h"

namespace {

using namespace test_support;

TEST(ConductorMedium, each_element_gets_the_permittivity_of_the_medium_it_touches) {
  struct Case {
    const char* name;
    std::string problem;
    std::vector<double> expected;  // per element of boundary 1
  };
  // The post insulator: the electrode's underside from the axis to r = 0.1
  // (10 elements) lies on the post of permittivity 4; the rest of its
  // underside, its rounded edge and its top face are in air.
  std::vector<double> post(10, 4.0);
  post.resize(50, 1.0);
  const std::vector<Case> cases = {
      {"electrode on an insulator post", read_file(source_dir() / "examples" / "post_insulator" / "norvex.in"), post},
      {"coated conductor",
       "0 0 0 0.0\n2\n1 2\n1 1 100.0\n4 12 0.0 3.0 0.1 0.1 0.0 360.0\n1 1 1.0 4.0\n4 12 0.0 3.0 0.2 0.2 0.0 360.0\n",
       std::vector<double>(12, 4.0)},
      {"conductor beside a dielectric cylinder",
       "0 0 0 0.0\n2\n1 2\n1 1 100.0\n4 12 0.0 3.0 0.1 0.1 0.0 360.0\n1 1 1.0 4.0\n4 12 1.0 3.0 0.2 0.2 0.0 360.0\n",
       std::vector<double>(12, 1.0)},
      {"no interface", small_problems::sphere_above_plane(8), std::vector<double>(8, 1.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WorkingDir in(dir.path());
    RunState run = stage_setup::prepare_run(c.problem);
    map_regions(run);
    close_checked(run.report);
    EXPECT_EQ(conductor_element_permittivity(run.model, run.regions, 0), c.expected);
  }
}

}  // namespace
