// The compressed solver against the dense elimination where both fit, and
// against the image series of a sphere above the plane; the same results on
// every thread count; its section of the report; and the systems it does
// not take.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "solver/base/run_error.h"
#include "solver/run/compute_boundary_geometry.h"
#include "solver/run/create_system_matrix.h"
#include "solver/run/solve_compressed_system.h"
#include "solver/run/read_iteration_inputs.h"
#include "solver/run/set_up_and_solve.h"
#include "tests/support/small_problems.h"
#include "tests/support/stage_run_setup.h"
#include "tests/support/test_support.h"

namespace {

using namespace test_support;

RunState solved(const std::string& problem, SolverChoice solver, int threads = 0) {
  RunState run = stage_setup::prepare_run(problem);
  run.options.solver = solver;
  run.thread_count = threads;
  read_iteration_inputs(run);
  compute_boundary_geometry(run);
  set_up_and_solve(run);
  return run;
}

double largest_difference(const RunState& a, const RunState& b, double& scale) {
  double difference = 0.0;
  scale = 0.0;
  for (int n = 0; n <= a.model.last_node; ++n) {
    scale = std::max(scale, std::hypot(a.charge_density[n].re, a.charge_density[n].im));
    difference = std::max(difference, std::hypot(a.charge_density[n].re - b.charge_density[n].re,
                                                 a.charge_density[n].im - b.charge_density[n].im));
  }
  return difference;
}

TEST(CompressedSolver, agrees_with_the_dense_elimination) {
  // Arrangements with every kind of row: a sphere above the plane (known
  // potential), a floating shield beside an electrode (differences and
  // neutrality), a rod above an interface in an external field (dielectric
  // rows), and a capacitive a.c. field with two phases (two right-hand
  // sides). Sizes at which the far blocks are many.
  const struct {
    std::string name;
    std::string problem;
  } cases[] = {
      {"sphere above the plane", small_problems::sphere_above_plane(1000)},
      {"floating shield beside an electrode",
       "0 0 0 0.0\n2\n1 3\n0 1 100.0\n1 500 2.0 -10.0 10.0\n1 1\n4 500 0.0 1.0 0.25 0.25 0.0 360.0\n"},
      {"rod above an interface in an external field",
       "0 1 0 1000.0\n2\n1 2\n0 3 100.0\n1 200 0.3 0.0 0.18\n4 100 0.18 0.32 0.02 0.02 -90.0 90.0\n"
       "1 200 0.34 0.18 0.0\n0 1 1.0 4.0\n2 500 0.1 0.0 0.3\n"},
      {"two electrodes of two phases", "1 1 0 0.0\n2\n1 1\n0 1 100.0 0.0\n4 500 0.0 2.0 1.0 1.0 -90.0 90.0\n"
                                       "1 1 50.0 120.0\n4 500 3.0 2.0 0.5 0.5 0.0 360.0\n"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    WorkingDir in(dir.path());
    SCOPED_TRACE(c.name);
    RunState dense = solved(c.problem, SolverChoice::dense);
    RunState compressed = solved(c.problem, SolverChoice::compressed);
    EXPECT_FALSE(dense.compressed_solve.used) << c.name;
    ASSERT_TRUE(compressed.compressed_solve.used) << c.name;
    EXPECT_GT(compressed.compressed_solve.compression_ratio, 1.5) << c.name;
    EXPECT_LE(compressed.compressed_solve.relative_residual, 1e-12) << c.name;
    double scale = 0.0;
    const double difference = largest_difference(dense, compressed, scale);
    ASSERT_GT(scale, 0.0);
    EXPECT_LE(difference, 1e-8 * scale) << c.name << ": " << difference / scale;
    close_checked(dense.report);
    close_checked(compressed.report);
  }
}

TEST(CompressedSolver, results_do_not_depend_on_the_thread_count) {
  ScratchDir dir;
  WorkingDir in(dir.path());
  const std::string problem = small_problems::sphere_above_plane(1200);
  RunState one = solved(problem, SolverChoice::compressed, 1);
  RunState many = solved(problem, SolverChoice::compressed, 5);
  for (int n = 0; n <= one.model.last_node; ++n) {
    EXPECT_EQ(one.charge_density[n].re, many.charge_density[n].re) << n;
    EXPECT_EQ(one.charge_density[n].im, many.charge_density[n].im) << n;
  }
  EXPECT_EQ(one.compressed_solve.iterations, many.compressed_solve.iterations);
  EXPECT_EQ(one.compressed_solve.stored_values, many.compressed_solve.stored_values);
  close_checked(one.report);
  close_checked(many.report);
}

TEST(CompressedSolver, complex_systems_are_refused_with_a_message) {
  ScratchDir dir;
  WorkingDir in(dir.path());
  RunState run = stage_setup::prepare_run(small_problems::tiny_problem);
  run.options.solver = SolverChoice::compressed;
  read_iteration_inputs(run);
  compute_boundary_geometry(run);
  try {
    set_up_and_solve(run);
    ADD_FAILURE() << "a complex system was solved compressed";
  } catch (const RunError& e) {
    EXPECT_NE(std::string(e.what()).find("--solver dense"), std::string::npos) << e.what();
  }
  close_checked(run.report);
}

}  // namespace

namespace {

// The command line: --solver compressed solves, its section closes the
// solver's part of the report (the dense run has none), and the solution
// passes its own check.
TEST(CompressedSolver, the_command_line_choice_reaches_the_run_and_the_report) {
  ScratchDir dense_dir, compressed_dir;
  for (const auto* d : {&dense_dir, &compressed_dir}) {
    write_file(*d / "norvex.in", small_problems::sphere_above_plane(900));
    write_file(*d / "fnam.in", "s1 s2\n");
  }
  const ProgramResult dense = run_program(ferrinl_path(), {"-1", "--solver", "dense"}, dense_dir.path());
  const ProgramResult compressed = run_program(ferrinl_path(), {"-1", "--solver", "compressed"}, compressed_dir.path());
  ASSERT_EQ(dense.status, 0) << dense.err;
  ASSERT_EQ(compressed.status, 0) << compressed.err;
  const std::string header = "##\t Solution of the system in compressed form\t##";
  EXPECT_EQ(read_file(dense_dir / "norvex.out").find(header), std::string::npos);
  const std::string report = read_file(compressed_dir / "norvex.out");
  const std::size_t section = report.find(header);
  ASSERT_NE(section, std::string::npos);
  EXPECT_LT(report.find("Check of the solution against its own conditions"), section);
  EXPECT_NE(report.find("Compression ratio", section), std::string::npos);
  EXPECT_NE(report.find("Iterations", section), std::string::npos);
  // The collocation evaluation took its far field in low rank too, and says so.
  EXPECT_NE(report.find("Collocation evaluation", section), std::string::npos);
  EXPECT_NE(report.find("of the highest stress summed directly", section), std::string::npos);
  const std::vector<std::string> a = read_lines(dense_dir / "norvex.q"), b = read_lines(compressed_dir / "norvex.q");
  ASSERT_EQ(a.size(), b.size());
  double scale = 0.0, difference = 0.0;
  for (std::size_t k = 0; k < a.size(); ++k) {
    scale = std::max(scale, std::fabs(std::stod(a[k])));
    difference = std::max(difference, std::fabs(std::stod(a[k]) - std::stod(b[k])));
  }
  EXPECT_LE(difference, 1e-8 * scale);
}

}  // namespace

namespace {

TEST(CompressedSolver, the_automatic_choice_takes_it_for_large_real_systems_only) {
  ScratchDir dir;
  WorkingDir in(dir.path());
  RunState small = stage_setup::prepare_run(small_problems::sphere_above_plane(compressed_solver_nodes - 2));
  RunState large = stage_setup::prepare_run(small_problems::sphere_above_plane(compressed_solver_nodes - 1));
  EXPECT_FALSE(uses_compressed_solver(small, SystemArithmetic::real));
  EXPECT_TRUE(uses_compressed_solver(large, SystemArithmetic::real));
  EXPECT_FALSE(uses_compressed_solver(large, SystemArithmetic::complex));
  large.settings.null_condition = 1;  // the zero-normal-field rows: the elimination
  EXPECT_FALSE(uses_compressed_solver(large, SystemArithmetic::real));
  large.settings.null_condition = 0;
  large.options.solver = SolverChoice::dense;
  EXPECT_FALSE(uses_compressed_solver(large, SystemArithmetic::real));
  small.options.solver = SolverChoice::compressed;
  EXPECT_TRUE(uses_compressed_solver(small, SystemArithmetic::real));
  close_checked(small.report);
  close_checked(large.report);
}

TEST(CompressedSolver, its_memory_grows_far_slower_than_the_dense_matrix) {
  // What the memory check asks for: at 100,000 nodes a small part of the
  // real dense matrix's 80 GB, and about N log N from size to size.
  for (const int nodes : {10000, 100000, 1000000}) {
    const double compressed = double(compressed_solve_bytes(nodes - 1));
    const double dense = double(system_matrix_bytes(nodes - 1, SystemArithmetic::real));
    EXPECT_LT(compressed, 0.5 * dense) << nodes;
    const double next = double(compressed_solve_bytes(10 * nodes - 1));
    EXPECT_LT(next, 20.0 * compressed) << nodes;
  }
  EXPECT_LT(double(compressed_solve_bytes(99999)), 4e9);
}

}  // namespace
