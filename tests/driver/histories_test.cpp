// The history tables: which iterations get a column, and the layout.
#include <gtest/gtest.h>

#include <vector>

#include "driver/write_histories.h"
#include "tests/support/test_support.h"

using namespace test_support;

TEST(Histories, every_step_th_iteration_and_always_the_last) {
  const struct {
    int step, last;
    std::vector<int> expected;
  } cases[] = {
      {1, 3, {0, 1, 2, 3}},
      {2, 2, {0, 2}},     // converged in iteration 2 with step 2
      {5, 2, {0, 2}},     // step beyond the run: the last iteration is still written
      {2, 5, {0, 2, 4, 5}},
      {3, 6, {0, 3, 6}},  // the last iteration falls on a step: written once
      {0, 2, {0, 1, 2}},  // a step of 0 must not stall: taken as 1
      {-4, 1, {0, 1}},
      {4, 0, {0}},        // one iteration run
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "step " << c.step << ", last " << c.last);
    EXPECT_EQ(history_iterations(c.step, c.last), c.expected);
  }
}

TEST(Histories, rows_hold_the_leading_number_and_the_chosen_columns) {
  ScratchDir dir;
  WorkingDir here(dir.path());
  VolumeIterationState state;
  state.rho_history.leading = {21.0, 22.0};
  state.stress_history.leading = {21.0, 22.0};
  state.rho_history.columns = {{1e14, 2e14}, {1e13, 2e13}, {1e12, 2e12}};
  state.stress_history.columns = {{1.5, 2.5}, {3.5, 4.5}, {5.25, 6.75}};
  write_volume_histories(state, 2, 2);
  EXPECT_EQ(read_file(dir / "norvex.vol_it"),
            "# Column 1 -- Nodes on the selected dielectric boundaries\n"
            "# Column 2 -- Vol-Rho for Iter#1, Last Column -- Vol-Rho for last Iter\n"
            "# Intermediate columns -- Vol-Rho for desired intermediate Iter steps\n"
            "21\t1.000000e+14\t1.000000e+12\t\n"
            "22\t2.000000e+14\t2.000000e+12\t\n");
  EXPECT_EQ(read_file(dir / "norvex.evol_it"),
            "# Column 1 -- Nodes on the selected dielectric boundaries\n"
            "# Column 2 -- Stress for Iter#1, Last Column -- Stress for last Iter\n"
            "# Intermediate columns -- Stress for desired intermediate Iter steps\n"
            "21\t1.500000\t5.250000\t\n"
            "22\t2.500000\t6.750000\t\n");
}
