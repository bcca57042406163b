// One iteration step of each kind, from the solver's result files to the
// files of the next run, and the stop test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/charge_accumulation.h"
#include "driver/driver_error.h"
#include "driver/iteration_loop.h"
#include "driver/read_solver_results.h"
#include "driver/surface_iteration.h"
#include "driver/volume_iteration.h"
#include "driver/write_handover_files.h"
#include "tests/support/test_support.h"

using namespace test_support;

namespace {

// Rows fall by a factor of 100 per 10 units of stress, so linear interpolation is easy to tell
// from logarithmic: stress 5 gives 5.05e13, not 1e13.
ResistivityTable falling_table() { return ResistivityTable{{0.0, 10.0, 20.0}, {1e14, 1e12, 1e10}}; }

}  // namespace

TEST(IterationUpdates, element_stress_is_the_mean_of_its_two_end_nodes) {
  ScratchDir dir;
  // The driver functions are called with bare file names, so the current directory has to be the
  // scratch one. Declared after dir, this object is also destroyed before it.
  WorkingDir here(dir.path());
  DriverSettings settings;
  settings.sur_iterate = 1;
  settings.sur_range_first = {10};
  settings.sur_range_last = {12};
  settings.sur_table = falling_table();
  settings.tolerance_percent = 1.0;
  // Elements 10 to 12 need the records of nodes 10, 11, 12 and 13.
  write_file(dir / "norvex.etan", "3\n10\t0.000000\n11\t10.000000\n12\t20.000000\n13\t30.000000\n");
  // The leading 3 in the file is the number of elements, one less than its four node records,
  // because a range of elements also needs the node after its last one.
  const TangentialFile file = read_tangential_file("norvex.etan", settings.sur_range_first,
                                                   settings.sur_range_last);
  SurfaceIterationState state;
  EXPECT_FALSE(update_surface_resistivity(settings, file, 0, state));  // never converged at first
  // Element 10 has stress (0 + 10) / 2 = 5, halfway between 1e14 and 1e12, hence 5.05e13. Element
  // 11 has 15 and gets 5.05e11. Element 12 has 25, beyond the last row, and keeps that row's 1e10.
  EXPECT_EQ(read_file(dir / "v_norvex.sur"), "3\n10\t50500000000000\n11\t505000000000\n12\t10000000000\n");
  EXPECT_EQ(state.stress_history.columns[0], (std::vector<double>{5.0, 15.0, 25.0}));
  EXPECT_EQ(state.stress_history.leading, (std::vector<double>{10.0, 11.0, 12.0}));
  // The two histories are numbered differently: stresses carry the element number, resistivities a
  // number one higher. Code that matches them by this column has to allow for the shift.
  EXPECT_EQ(state.rho_history.leading, (std::vector<double>{11.0, 12.0, 13.0}));

  // Unchanged stresses converge; a change beyond 1 % at one element does not.
  EXPECT_TRUE(update_surface_resistivity(settings, file, 1, state));
  // Only element 12 changes, from 25 to 25.5, which is 2 %. Both stresses lie above the table and
  // give 1e10, so this also shows that convergence is judged on the stress and not on the
  // resistivity.
  write_file(dir / "norvex.etan", "3\n10\t0.000000\n11\t10.000000\n12\t20.000000\n13\t31.000000\n");
  const TangentialFile changed = read_tangential_file("norvex.etan", settings.sur_range_first,
                                                      settings.sur_range_last);
  EXPECT_FALSE(update_surface_resistivity(settings, changed, 2, state));
}

TEST(IterationUpdates, tangential_records_must_belong_to_the_range_nodes) {
  ScratchDir dir;
  WorkingDir here(dir.path());
  // Elements 10 to 11 need nodes 10, 11 and 12. The number of records is right, but the second one
  // belongs to node 12 where node 11 is due, so counting alone would not notice it.
  write_file(dir / "norvex.etan", "2\n10\t1.0\n12\t2.0\n13\t3.0\n");
  try {
    read_tangential_file("norvex.etan", {10}, {11});
    FAIL() << "a record of the wrong node was accepted";
  } catch (const DriverError& e) {
    EXPECT_NE(std::string(e.what()).find("norvex.etan"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("holds node 12"), std::string::npos) << e.what();
  }
}

TEST(IterationUpdates, volume_stress_follows_the_chosen_component_and_converges_within_tolerance) {
  ScratchDir dir;
  WorkingDir here(dir.path());
  DriverSettings settings;
  settings.vol_iterate = 1;
  settings.vol_table = falling_table();
  settings.tolerance_percent = 5.0;
  // The record below holds 30, 5 and 15 as its three components. They fall above the table, in its
  // first interval and in its second, so a wrong choice of component shows up as a different
  // resistivity.
  const struct {
    int component;
    const char* expected;
  } cases[] = {{1, "4\t10000000000\n"}, {2, "4\t50500000000000\n"}, {3, "4\t505000000000\n"}};
  for (const auto& c : cases) {
    settings.stress_component = c.component;
    // A new state for each component keeps the stress of the previous case out of the history.
    VolumeIterationState state;
    update_volume_resistivity(settings, {{4, 30.0, 5.0, 15.0}}, 0, state);
    EXPECT_EQ(read_file(dir / "v_norvex.vol"), c.expected) << "component " << c.component;
  }
  // Within 5 % of the previous stress converges, also for the negative
  // stresses of a negative electrode; beyond it does not.
  settings.stress_component = 1;
  // The change is measured against the size of the previous stress: -100 to -104 is 4 % and
  // passes, -100 to -90 is 10 % and does not. Zero to zero must pass although 5 % of zero leaves
  // no margin.
  const struct {
    double previous, next;
    bool converged;
  } steps[] = {{100.0, 104.0, true}, {100.0, 106.0, false}, {-100.0, -104.0, true},
               {-100.0, -90.0, false}, {0.0, 0.0, true}};
  for (const auto& s : steps) {
    VolumeIterationState state;
    // Iteration 0 only stores the stress that the next call compares with; its result is of no
    // interest here.
    update_volume_resistivity(settings, {{4, s.previous, 0, 0}}, 0, state);
    EXPECT_EQ(update_volume_resistivity(settings, {{4, s.next, 0, 0}}, 1, state), s.converged)
        << s.previous << " -> " << s.next;
  }
}

TEST(IterationUpdates, stress_file_shorter_than_its_count_is_refused) {
  ScratchDir dir;
  WorkingDir here(dir.path());
  write_file(dir / "norvex.ernt", "3\n1\t1.0\t2.0\t3.0\n2\t1.0\t2.0\t3.0\n");
  try {
    read_stress_file("norvex.ernt");
    FAIL() << "short file accepted";
  } catch (const DriverError& e) {
    EXPECT_NE(std::string(e.what()).find("norvex.ernt: announces 3 records but holds only 2"),
              std::string::npos)
        << e.what();
  }
  // Here the count is right and the field is present, but a NaN must still be refused: comparisons
  // with it are false, so it could upset the table lookup and the convergence test unnoticed.
  write_file(dir / "norvex.ernt", "1\n1\t-nan\t2.0\t3.0\n");
  EXPECT_THROW(read_stress_file("norvex.ernt"), DriverError);
}

TEST(IterationUpdates, charge_grows_by_the_charge_the_normal_field_carries_in) {
  ScratchDir dir;
  WorkingDir here(dir.path());
  DriverSettings settings;
  settings.charge_iterate = 1;
  // Two ranges, 3 to 4 and 8 to 8, give three nodes. Areas, fields and charges are matched by
  // position in that order: index 0 is node 3, 1 is node 4 and 2 is node 8.
  settings.charge_range_first = {3, 8};
  settings.charge_range_last = {4, 8};
  settings.tolerance_percent = 10.0;
  ASSERT_EQ(charge_node_count(settings), 3u);
  const std::vector<double> areas{0.5, 2.0, 1.0};
  ChargeState state;
  EXPECT_FALSE(accumulate_charge(settings, areas, {1000.0, 0.0, -2000.0}, 0, state));
  // A negative normal field adds positive charge, as field times permittivity times area is
  // subtracted. Node 3 gets -1000 * 8.852e-12 * 0.5 = -4.426e-9 C.
  const double q3 = -1000.0 * 8.852e-12 * 0.5, q8 = 2000.0 * 8.852e-12;
  EXPECT_NEAR(state.charge[0], q3, 1e-6 * std::abs(q3));
  EXPECT_EQ(state.charge[1], 0.0);  // no normal field, no charge
  EXPECT_NEAR(state.charge[2], q8, 1e-6 * q8);
  // The solver's input holds the charge in coulomb with 17 significant digits, enough to read back
  // the same double. The listing checked next has it in picocoulomb, -4426 for node 3, with a
  // blank line after each range.
  EXPECT_EQ(read_file(dir / "norvex.qin"), "3\t3\n-4.4260000000000002e-09\n4\t4\n0\n8\t8\n1.7704000000000001e-08\n");
  EXPECT_EQ(read_file(dir / "norvex.qout"),
            "# Charge in pico Coulomb\n3\t-4426.000000\n4\t0.000000\n\n8\t17704.000000\n\n");

  // The second iteration adds to the charge; the thresholds (10 % of the
  // first normal fields: 100, 0, 200) decide convergence.
  EXPECT_TRUE(accumulate_charge(settings, areas, {100.0, 0.0, -150.0}, 1, state));
  // Node 3 met its threshold of 100 exactly, so the limit itself counts as converged. Its charge
  // still grew by a tenth, from -4.426e-9 to -4.8686e-9 C.
  EXPECT_NEAR(state.charge[0], q3 - 100.0 * 8.852e-12 * 0.5, 1e-6 * std::abs(q3));
  EXPECT_FALSE(accumulate_charge(settings, areas, {50.0, 1.0, 0.0}, 2, state));  // node 4 had threshold 0
}

TEST(IterationUpdates, missing_normal_fields_are_named) {
  ScratchDir dir;
  WorkingDir here(dir.path());
  write_file(dir / "norvex.en", "");
  try {
    // The needed count, the name of the quantity and the hint are supplied by the caller and all
    // appear in the message, which is compared whole, including its final line break.
    read_value_column("norvex.en", 4, "normal fields", "only for dielectric nodes");
    FAIL() << "empty file accepted";
  } catch (const DriverError& e) {
    EXPECT_STREQ(e.what(),
                 "Solver result file norvex.en: holds 0 normal fields but the node ranges need 4 "
                 "(only for dielectric nodes)\n");
  }
}

TEST(IterationUpdates, stop_test_needs_every_resistivity_iteration_that_is_on) {
  // In each row the flags of the iterations that are off are set against the expected answer, so a
  // stop test that looked at them would fail. With nothing switched on, the answer is false even
  // if all flags are true.
  const struct {
    int vol, sur, charge;
    bool vol_converged, sur_converged, charge_converged, finished;
  } cases[] = {
      {1, 0, 0, true, false, false, true},   {1, 0, 0, false, true, true, false},
      {0, 1, 0, false, true, false, true},   {1, 1, 0, true, false, true, false},
      {1, 1, 0, true, true, false, true},    {0, 0, 1, false, false, true, true},
      {0, 0, 1, true, true, false, false},   {0, 0, 0, true, true, true, false},
  };
  for (const auto& c : cases) {
    DriverSettings settings;
    settings.vol_iterate = c.vol;
    settings.sur_iterate = c.sur;
    settings.charge_iterate = c.charge;
    // A failing row is named by six digits, the three switches and then the three flags: 100011 is
    // the second row.
    EXPECT_EQ(iterations_finished(settings, c.vol_converged, c.sur_converged, c.charge_converged), c.finished)
        << c.vol << c.sur << c.charge << c.vol_converged << c.sur_converged << c.charge_converged;
  }
}

TEST(IterationUpdates, settings_for_the_solver_change_their_passes_after_the_first_iteration) {
  ScratchDir dir;
  WorkingDir here(dir.path());
  DriverSettings settings;
  settings.vol_iterate = 1;
  settings.vol_boundaries = {1, 3};
  settings.sur_point_file_flag = 1;
  settings.sur_iterate = 1;
  settings.sur_range_first = {10, 20};
  settings.sur_range_last = {12, 25};
  // The total matches the ranges: 10 to 12 are three elements and 20 to 25 are six.
  settings.sur_element_total = 9;
  settings.charge_range_first = {0};
  settings.charge_range_last = {5};
  write_iteration_files(settings, 0);
  EXPECT_EQ(read_file(dir / "v_norvex.vin"), "1\n1\t1\n1\n3\n");
  EXPECT_EQ(read_file(dir / "v_norvex.sin"), "1\n1\n1\t1\t9\n10\t12\n20\t25\n");
  EXPECT_EQ(read_file(dir / "v_norvex.nin"), "0\n");  // ranges of an iteration that is off stay out
  // The boundaries and ranges stay filled in while their switches go off. The files must shrink to
  // the switch alone, with nothing left from the earlier, longer contents; the point file flag in
  // v_norvex.sin is independent and stays 1.
  settings.vol_iterate = 0;
  settings.sur_iterate = 0;
  settings.charge_iterate = 1;
  write_iteration_files(settings, 3);
  EXPECT_EQ(read_file(dir / "v_norvex.vin"), "0\n");
  EXPECT_EQ(read_file(dir / "v_norvex.sin"), "1\n0\n");
  EXPECT_EQ(read_file(dir / "v_norvex.nin"), "1\n0\t1\n0\t5\n");
  // With the same boundaries as in the first call, only the second number of the second line
  // differs: 1 at iteration 0, 2 at iteration 1.
  settings.vol_iterate = 1;
  write_iteration_files(settings, 1);
  EXPECT_EQ(read_file(dir / "v_norvex.vin"), "1\n1\t2\n1\n3\n");
}
