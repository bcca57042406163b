// The choice of the system's arithmetic: real for d.c. and capacitive a.c.
// fields with insulating materials, complex for the capacitive-resistive
// field and wherever the driver hands over resistivities; and the real
// solve giving the complex solve's results.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "solver/run/compute_boundary_geometry.h"
#include "solver/run/create_system_matrix.h"
#include "solver/run/read_iteration_inputs.h"
#include "solver/run/set_up_and_solve.h"
#include "tests/support/stage_run_setup.h"
#include "tests/support/test_support.h"

namespace {

using namespace test_support;

// The stages before the set-up, then the set-up and solve.
RunState solved(const std::string& problem, double run_mode = -1.0) {
  RunState run = stage_setup::prepare_run(problem, run_mode);
  read_iteration_inputs(run);
  compute_boundary_geometry(run);
  set_up_and_solve(run);
  return run;
}

// An electrode above a dielectric interface, in a header of each field type.
std::string rod_above_interface(const std::string& header, const std::string& potential,
                                const std::string& materials, const std::string& surface) {
  return header + "2\n1 2\n0 3 " + potential + "\n1 30 0.3 0.0 0.18\n4 16 0.18 0.32 0.02 0.02 -90.0 90.0\n" +
         "1 30 0.34 0.18 0.0\n0 1 1.0 4.0" + materials + "\n2 60" + surface + " 0.1 0.0 0.3\n";
}

TEST(SystemArithmetic, each_field_type_gets_its_arithmetic) {
  const struct {
    std::string name;
    std::string problem;
    bool real;
  } cases[] = {
      {"d.c.", rod_above_interface("0 1 0 1000.0\n", "100.0", "", ""), true},
      {"capacitive a.c.", rod_above_interface("1 1 0 0.0\n", "100.0 30.0", "", ""), true},
      {"capacitive-resistive a.c.", rod_above_interface("2 1 0 0.0\n50.0\n", "100.0 0.0", " 1e10 2e7", " 1e12"),
       false},
      // Even with insulating values the field type asks for the conduction terms.
      {"capacitive-resistive a.c., insulating", rod_above_interface("2 1 0 0.0\n50.0\n", "100.0 0.0", " 1e25 1e25", " 1e25"),
       false},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    WorkingDir in(dir.path());
    RunState run = solved(c.problem);
    EXPECT_EQ(run.system_matrix.is_real(), c.real) << c.name;
    EXPECT_EQ(run.system_matrix.bytes(),
              system_matrix_bytes(run.model.last_node,
                                  c.real ? SystemArithmetic::real : SystemArithmetic::complex))
        << c.name;
    close_checked(run.report);
  }
}

TEST(SystemArithmetic, a_driven_run_with_the_drivers_resistivities_stays_complex) {
  // A d.c. problem in a later iteration of the driver, which hands over
  // volume resistivities of two nodes: the conduction terms are the driver's.
  const std::string problem =
      "0 0 0 0.0\n2\n1 2\n0 1 100.0\n1 2 0.5 0.0 1.0\n0 1 2.0 1.0\n2 3 1.5 0.0 1.0\n";
  const std::map<std::string, std::string> files = {
      {"v_norvex.itr", "1\n"},         {"v_norvex.null", "0\n"},
      {"v_norvex.vin", "1\n0\t2\n1\n"}, {"v_norvex.vol", "4\t5.000000e+09\n5\t6.000000e+09\n"},
      {"v_norvex.sin", "0\n0\n"},      {"v_norvex.nin", "0\n"},
      {"v_norvex.ain", "0\n"}};
  ScratchDir dir;
  WorkingDir in(dir.path());
  for (const auto& [name, text] : files) write_file(name, text);
  testing::internal::CaptureStdout();
  RunState run = solved(problem, 0.0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(run.model.vol_rho1[4], 5e9);
  EXPECT_FALSE(run.system_matrix.is_real());
  EXPECT_EQ(system_arithmetic(run), SystemArithmetic::complex);
  // The same run without the driver's values is real.
  run.model.vol_rho1[4] = run.model.vol_rho1[5] = insulating_resistivity;
  run.settings.vol_iterate = 0;
  EXPECT_EQ(system_arithmetic(run), SystemArithmetic::real);
  close_checked(run.report);
}

TEST(SystemArithmetic, the_real_solve_of_an_ac_field_with_two_phases_gives_the_complex_solves_densities) {
  // Two electrodes at 100 V, 0 degrees and 60 V, 120 degrees beside an
  // interface: a capacitive a.c. field, solved in real arithmetic with two
  // right-hand sides, against the same arrangement as a capacitive-resistive
  // field with insulating materials at the same 50 Hz, solved in complex
  // arithmetic. The imaginary parts of the complex coefficients are only
  // rounding, so the densities agree to rounding.
  const std::string body_ac = "3\n1 1 2\n0 1 100.0 0.0\n1 20 0.3 0.0 0.3\n0 1 60.0 120.0\n1 20 0.6 0.0 0.6\n";
  const std::string interface_plain = "0 1 1.0 3.0\n1 40 0.5 0.0 1.0\n";
  const std::string interface_insulating = "0 1 1.0 3.0 1e25 1e25\n1 40 1e25 0.5 0.0 1.0\n";
  ScratchDir dir;
  WorkingDir in(dir.path());
  RunState real = solved("1 1 0 0.0\n" + body_ac + interface_plain);
  ASSERT_TRUE(real.system_matrix.is_real());
  RunState complex = solved("2 1 0 0.0\n50.0\n" + body_ac + interface_insulating);
  ASSERT_FALSE(complex.system_matrix.is_real());
  ASSERT_EQ(real.model.last_node, complex.model.last_node);
  double largest = 0.0;
  for (int n = 0; n <= real.model.last_node; ++n)
    largest = std::max(largest, std::hypot(complex.charge_density[n].re, complex.charge_density[n].im));
  ASSERT_GT(largest, 0.0);
  bool both_parts = false;
  for (int n = 0; n <= real.model.last_node; ++n) {
    // Relative to the largest density: the rounding of the elimination.
    EXPECT_NEAR(real.charge_density[n].re, complex.charge_density[n].re, 1e-12 * largest) << "node " << n;
    EXPECT_NEAR(real.charge_density[n].im, complex.charge_density[n].im, 1e-12 * largest) << "node " << n;
    if (std::fabs(real.charge_density[n].im) > 0.1 * largest) both_parts = true;
  }
  EXPECT_TRUE(both_parts);  // the second phase reached the densities
  close_checked(real.report);
  close_checked(complex.report);
}

}  // namespace
