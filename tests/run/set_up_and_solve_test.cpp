// The set-up and solution stage: right-hand sides that carry the external
// field and the accumulated charges, the driver's charge files, and systems
// without a solution.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <complex>
#include <filesystem>
#include <string>

#include "solver/run/compute_boundary_geometry.h"
#include "solver/run/create_system_matrix.h"
#include "solver/run/read_iteration_inputs.h"
#include "solver/base/run_error.h"
#include "solver/run/set_up_and_solve.h"
#include "solver/run/solver_choice.h"
#include "tests/support/stage_run_setup.h"
#include "tests/support/test_support.h"

namespace {

using namespace test_support;

const double pi = 4.0 * std::atan(1.0);
const double eps0 = 8.852e-12;  // F/m, the solver's value

// The stages before the set-up, outside the driver's mode.
RunState prepared(const std::string& problem) {
  RunState run = stage_setup::prepare_run(problem);
  read_iteration_inputs(run);
  compute_boundary_geometry(run);
  return run;
}

// Dielectric sphere of radius 1 centred 10 above the plane, 40 elements
// from the bottom pole to the top: side 1 (the normal's side) is outside.
const int sphere_elements = 40;

TEST(SetUpAndSolve, lossy_dielectric_sphere_in_an_ac_field_carries_the_complex_polarisation_charge) {
  // Inside eps_r 4 and 1e8 Ohm.m, outside air, 50 Hz, E0 = 1000 V/m along
  // z. With the complex permittivities y = eps0 eps_r - j / (2 pi f rho) the
  // quasi-static solution is that of a dielectric sphere: total surface
  // charge sigma / eps0 = 3 E0 cos(theta) (y_in - y_out) / (y_in + 2 y_out).
  // Conduction and displacement are of one size here, so the charge has a
  // large imaginary part. The plane's image changes it by about (a / 2h)^3.
  ScratchDir dir;
  WorkingDir in(dir.path());
  RunState run = prepared("2 1 0 1000.0 50.0\n1\n2\n0 1 1.0 4.0 1e25 1e8\n4 " + std::to_string(sphere_elements) +
                          " 1e25 0.0 10.0 1.0 1.0 -90.0 90.0\n");
  set_up_and_solve(run);
  using C = std::complex<double>;
  const double omega = 2.0 * pi * 50.0;
  const C y_in(eps0 * 4.0, -1.0 / (omega * 1e8)), y_out(eps0, -1.0 / (omega * 1e25));
  const C peak = 3.0 * 1000.0 * (y_in - y_out) / (y_in + 2.0 * y_out);
  ASSERT_GT(std::fabs(peak.imag()), 0.2 * std::abs(peak));
  for (int n = 0; n <= sphere_elements; ++n) {
    const double cos_theta = std::sin(-pi / 2.0 + pi * n / sphere_elements);
    const C expected = peak * cos_theta;
    EXPECT_NEAR(run.charge_density[n].re, expected.real(), 0.01 * std::abs(peak)) << "node " << n;
    EXPECT_NEAR(run.charge_density[n].im, expected.imag(), 0.01 * std::abs(peak)) << "node " << n;
  }
  close_checked(run.report);
}

TEST(SetUpAndSolve, accumulated_charge_on_a_dielectric_sphere_is_its_whole_surface_charge) {
  // A uniform free charge sigma_f on the interface of a dielectric sphere
  // (eps_r 4 inside, 1 outside) leaves no field inside, so nothing is
  // polarised: the total density is sigma_f / eps0 everywhere. The driver
  // hands the charge of each node (sigma_f times its node area) in
  // "norvex.qin".
  ScratchDir dir;
  WorkingDir in(dir.path());
  RunState run = prepared("0 1 0 0.0\n1\n2\n0 1 1.0 4.0\n4 " + std::to_string(sphere_elements) +
                          " 0.0 10.0 1.0 1.0 -90.0 90.0\n");
  std::fflush(run.report.get());
  const std::string before = read_file("norvex.out");
  const double sigma_f = 1e-9;  // C/m^2
  std::string records;
  for (int n = 0; n <= sphere_elements; ++n) {
    double area = 0.0;
    if (n > 0) area += run.element_half_area[n - 1];
    if (n < sphere_elements) area += run.element_half_area[n];
    char line[64];
    std::snprintf(line, sizeof line, "%d\t%d\t%e\n", n, n, sigma_f * area);
    records += line;
  }
  write_file("norvex.qin", records);
  write_file("v_norvex.ain", "0\n");
  run.run_mode = 0.0;  // as the driver runs the solver, in a later iteration
  run.settings.charge_iterate = 1;
  run.settings.charge_pass = 1;
  set_up_and_solve(run);
  for (int n = 0; n <= sphere_elements; ++n)
    EXPECT_NEAR(run.charge_density[n].re, sigma_f / eps0, 0.01 * sigma_f / eps0) << "node " << n;
  const std::string report = stage_setup::report_after_echo(run, before);
  const std::string header = "\n##\t Accumulated charge densities on dielectric boundaries\t##\n\n";
  ASSERT_EQ(report.rfind(header, 0), 0u) << report.substr(0, 200);
  const std::string first = "Node =     0\tSigma =   ";
  ASSERT_EQ(report.compare(header.size(), first.size(), first), 0) << report.substr(0, 200);
  EXPECT_NEAR(std::stod(report.substr(header.size() + first.size())), sigma_f / eps0, 1e-4 * sigma_f / eps0);
  EXPECT_NE(report.find("\t\nNode =     2\tSigma =   "), std::string::npos);  // two nodes a line
}

TEST(SetUpAndSolve, driver_charge_files_are_checked) {
  const struct {
    std::string name;
    std::string ain;      // "" : no "v_norvex.ain"
    std::string qin;      // "" : no "norvex.qin"
    int charge_iterate;
    std::string error;    // part of the RunError, "" : none
    bool qin_remains;
  } cases[] = {
      {"stale charges of an earlier series are deleted", "0\n", "0 0 1e-9\n", 0, "", false},
      {"charges not asked for stay", "0\n", "0 0 1e-9\n", 1, "", true},
      {"no initial-charge flag", "", "", 0, "Can not open file v_norvex.ain for reading !", false},
      {"initial charges asked for but absent", "1\n", "", 0, "Can not open file norvex.qin for reading !", false},
      {"a node beyond the last", "1\n", "0 99 1e-9\n", 0, "norvex.qin", true},
      {"a record cut short", "1\n", "0 3\n", 0, "norvex.qin", true},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    WorkingDir in(dir.path());
    RunState run = prepared("0 1 0 0.0\n1\n2\n0 1 1.0 4.0\n4 4 0.0 10.0 1.0 1.0 -90.0 90.0\n");
    if (!c.ain.empty()) write_file("v_norvex.ain", c.ain);
    if (!c.qin.empty()) write_file("norvex.qin", c.qin);
    run.run_mode = 0.0;
    run.settings.charge_iterate = c.charge_iterate;
    std::string error;
    try {
      set_up_and_solve(run);
    } catch (const RunError& e) {
      error = e.what();
    }
    if (c.error.empty())
      EXPECT_EQ(error, "") << c.name;
    else
      EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    EXPECT_EQ(std::filesystem::exists("norvex.qin"), c.qin_remains) << c.name;
    close_checked(run.report);
  }
}

// Both systems are singular because of their geometry: the solver's run
// refuses them with the contour check before solving, and the stage itself,
// given them anyway, names the undetermined node, with either solver.
TEST(SetUpAndSolve, systems_without_a_solution_end_the_run_without_results) {
  const struct {
    std::string name;
    std::string problem;
    std::string reason;             // part of the stage's message, dense
    std::string compressed_reason;  // and compressed
    std::string refusal;            // part of the contour check's message
  } cases[] = {
      {"electrode standing on the ground plane", "0 0 0 0.0\n1\n1\n0 1 100.0\n2 4 0.5 0.0 1.0\n",
       "The row of node 0 (boundary 1) is zero", "The row of node 0 (boundary 1) is zero",
       "of this conductor comes within 0 m of the grounded plane y = 0"},
      {"ring electrode touching the plane of symmetry", "0 1 0 0.0\n1\n1\n1 1 100.0\n4 12 1.0 0.5 0.5 0.5 270.0 630.0\n",
       "The row of node 0 (boundary 1) is zero", "The row of node 0 (boundary 1) is zero",
       "of this conductor comes within 0 m of the grounded plane z = 0"},
      {"two electrodes in one place",
       "0 0 0 0.0\n2\n1 1\n1 1 100.0\n4 20 0.6 1.5 0.5 0.5 0.0 360.0\n1 1 50.0\n4 20 0.6 1.5 0.5 0.5 0.0 360.0\n",
       "do not fix the charge density of node", "block of the system's near field is singular",
       "boundary 2, segment 1 and boundary 1, segment 1"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    write_file(dir / "norvex.in", c.problem);
    write_file(dir / "fnam.in", "b1s1 b1s2 b2s1 b2s2\n");
    const ProgramResult r = run_program(ferrinl_path(), {"-1"}, dir.path());
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_NE(r.err.find(c.refusal), std::string::npos) << c.name << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "norvex.q")) << c.name;
    EXPECT_EQ(read_file(dir / "norvex.out").find("Charge on Boundary"), std::string::npos) << c.name;

    WorkingDir in(dir.path());
    for (const SolverChoice solver : {SolverChoice::dense, SolverChoice::compressed}) {
      RunState run = prepared(c.problem);
      run.options.solver = solver;
      std::string error;
      testing::internal::CaptureStdout();
      try {
        set_up_and_solve(run);
      } catch (const RunError& e) {
        error = e.what();
      }
      const std::string out = testing::internal::GetCapturedStdout();
      const std::string name = c.name + ", " + solver_choice_word(solver);
      EXPECT_NE(out.find("\n Sorry ! No Solution Possible ! \n "), std::string::npos) << name << out;
      const std::string& reason = solver == SolverChoice::dense ? c.reason : c.compressed_reason;
      EXPECT_NE(error.find(reason), std::string::npos) << name << error;
      close_checked(run.report);
    }
  }
}

TEST(SetUpAndSolve, a_matrix_larger_than_the_memory_is_refused_before_allocation) {
  EXPECT_EQ(system_matrix_bytes(0), 25u * sizeof(Complex));
  try {
    create_system_matrix(3'000'000);  // 72 TB
    FAIL() << "no error";
  } catch (const RunError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("3000001 nodes"), std::string::npos) << message;
    EXPECT_NE(message.find("GiB"), std::string::npos) << message;
  }
}

}  // namespace
