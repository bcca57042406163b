// The compressed solver against the dense elimination where both fit, for
// real systems and for complex ones (capacitive-resistive fields); the same
// results on every thread count; its section of the report; the memory
// check; and the driver's zero-normal-field condition.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "solver/base/run_error.h"
#include "solver/evaluation/evaluate_collocation_nodes.h"
#include "solver/numerics/assemble_system.h"
#include "solver/run/check_solution.h"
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

// Two compressed solves of one problem on different thread counts: the same
// densities to the bit, the same iterations and storage; closes both reports.
void expect_the_same_solve(RunState& one, RunState& many) {
  for (int n = 0; n <= one.model.last_node; ++n) {
    EXPECT_EQ(one.charge_density[n].re, many.charge_density[n].re) << n;
    EXPECT_EQ(one.charge_density[n].im, many.charge_density[n].im) << n;
  }
  EXPECT_EQ(one.compressed_solve.iterations, many.compressed_solve.iterations);
  EXPECT_EQ(one.compressed_solve.stored_values, many.compressed_solve.stored_values);
  close_checked(one.report);
  close_checked(many.report);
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

// Capacitive-resistive fields (complex systems) whose conduction terms are
// of the order of the displacement terms (omega eps rho about 1), so that
// the imaginary parts of the densities are of the size of the real ones.
const struct {
  std::string name;
  std::string problem;
} resistive_cases[] = {
    {"axisymmetric coated sphere above the plane",
     "2 1 0 0.0 50\n2\n1 2\n0 1 100.0 0.0\n4 600 0.0 2.0 1.0 1.0 -90.0 90.0\n0 1 1.0 4.0 1e25 1e8\n"
     "4 700 1e11 0.0 2.0 1.2 1.2 -90.0 90.0\n"},
    {"planar coated conductor",
     "2 0 0 0.0\n50.0\n2\n1 2\n1 1 100.0 0.0\n4 600 0.0 3.0 0.1 0.1 0.0 360.0\n1 1 1.0 4.0 1e25 1e8\n"
     "4 600 1e12 0.0 3.0 0.2 0.2 0.0 360.0\n"},
    {"rod at 30 degrees above a resistive interface in an external field",
     "2 1 0 2000.0 50\n2\n1 2\n0 2 1000.0 30.0\n2 160 0.2 1.0 2.0\n4 200 0.5 2.0 0.3 0.3 180.0 90.0\n"
     "0 2 2.0 4.0 1e9 1e8\n1 500 1e12 0.5 0.0 1.0\n5 300 1e11 1.0 0.5 2.0 1.5\n"},
};

TEST(CompressedSolver, agrees_with_the_dense_complex_elimination) {
  for (const auto& c : resistive_cases) {
    ScratchDir dir;
    WorkingDir in(dir.path());
    SCOPED_TRACE(c.name);
    RunState dense = solved(c.problem, SolverChoice::dense);
    RunState compressed = solved(c.problem, SolverChoice::compressed);
    ASSERT_FALSE(dense.system_matrix.is_real());
    ASSERT_TRUE(compressed.compressed_solve.used);
    EXPECT_TRUE(compressed.compressed_solve.complex_values);
    EXPECT_EQ(compressed.compressed_solve.right_hand_sides, 1);
    EXPECT_GT(compressed.compressed_solve.compression_ratio, 1.5);
    EXPECT_LE(compressed.compressed_solve.relative_residual, compressed.compressed_solve.target_residual);
    double largest_real = 0.0, largest_imaginary = 0.0;
    for (int n = 0; n <= dense.model.last_node; ++n) {
      largest_real = std::max(largest_real, std::fabs(dense.charge_density[n].re));
      largest_imaginary = std::max(largest_imaginary, std::fabs(dense.charge_density[n].im));
    }
    EXPECT_GT(largest_imaginary, 0.05 * largest_real) << "the complex parts matter";
    double scale = 0.0;
    const double difference = largest_difference(dense, compressed, scale);
    ASSERT_GT(scale, 0.0);
    EXPECT_LE(difference, 1e-8 * scale) << difference / scale;
    close_checked(dense.report);
    close_checked(compressed.report);
  }
}

TEST(CompressedSolver, complex_results_do_not_depend_on_the_thread_count) {
  ScratchDir dir;
  WorkingDir in(dir.path());
  RunState one = solved(resistive_cases[0].problem, SolverChoice::compressed, 1);
  RunState many = solved(resistive_cases[0].problem, SolverChoice::compressed, 5);
  expect_the_same_solve(one, many);
}

TEST(CompressedSolver, results_do_not_depend_on_the_thread_count) {
  ScratchDir dir;
  WorkingDir in(dir.path());
  const std::string problem = small_problems::sphere_above_plane(1200);
  RunState one = solved(problem, SolverChoice::compressed, 1);
  RunState many = solved(problem, SolverChoice::compressed, 5);
  expect_the_same_solve(one, many);
}

// Under the driver's zero-normal-field condition the dielectric rows state
// q + 2 En = right-hand side instead of the continuity of the current.
// Interfaces axisymmetric and planar, ending on a conductor (triple points)
// or closed, in an external field or not, insulating and resistive. The
// rows hold no material data, so the system is real even for a resistive
// field; conductors at several phases make the charges complex.
const struct {
  std::string name;
  std::string problem;
  bool complex_charges;
  bool triple_point;
} zero_normal_field_cases[] = {
    {"rod above an interface in an external field",
     "0 1 0 1000.0\n2\n1 2\n0 3 100.0\n1 200 0.3 0.0 0.18\n4 100 0.18 0.32 0.02 0.02 -90.0 90.0\n"
     "1 200 0.34 0.18 0.0\n0 1 1.0 4.0\n2 500 0.1 0.0 0.3\n",
     false, false},
    // The external field crosses this interface along its normal: side 1
    // is free of normal field only if the rows' right-hand side takes the
    // external field's normal component, whatever the permittivities.
    {"rod above a horizontal interface in an external field",
     "0 1 0 1000.0\n2\n1 2\n0 3 100.0\n1 200 0.3 0.0 0.18\n4 100 0.18 0.32 0.02 0.02 -90.0 90.0\n"
     "1 200 0.34 0.18 0.0\n0 1 1.0 4.0\n1 400 0.1 0.0 0.3\n",
     false, false},
    {"planar coated conductor",
     "0 0 0 0.0\n2\n1 2\n1 1 100.0\n4 600 0.0 3.0 0.1 0.1 0.0 360.0\n1 1 1.0 4.0\n"
     "4 600 0.0 3.0 0.2 0.2 0.0 360.0\n",
     false, false},
    {"post insulator under an electrode (triple point at its top)",
     "0 1 0 0.0\n2\n1 2\n0 4 100.0\n1 100 0.3 0.0 0.1\n1 80 0.3 0.1 0.18\n4 60 0.18 0.32 0.02 0.02 -90.0 90.0\n"
     "1 100 0.34 0.18 0.0\n0 1 1.0 4.0\n2 400 0.1 0.0 0.3\n",
     false, true},
    {resistive_cases[1].name, resistive_cases[1].problem, false, false},
    // A conductive surface of unequal elements in an external field: the
    // field's share of the surface conduction, which the usual rows take to
    // their right-hand side and these rows do not, would be felt here.
    {"resistive post insulator in an external field, electrode at 30 degrees",
     "2 1 0 1000.0 50\n2\n1 2\n0 4 100.0 30.0\n1 100 0.3 0.0 0.1\n1 80 0.3 0.1 0.18\n"
     "4 60 0.18 0.32 0.02 0.02 -90.0 90.0\n1 100 0.34 0.18 0.0\n0 2 1.0 4.0 1e9 1e8\n2 300 1e3 0.1 0.0 0.15\n"
     "2 100 1e3 0.1 0.15 0.3\n",
     true, true},
};

RunState solved_with_zero_normal_field(const std::string& problem, SolverChoice solver, int threads = 0) {
  RunState run = stage_setup::prepare_run(problem);
  run.options.solver = solver;
  run.thread_count = threads;
  read_iteration_inputs(run);
  run.settings.null_condition = 1;
  compute_boundary_geometry(run);
  set_up_and_solve(run);
  return run;
}

TEST(CompressedSolver, agrees_with_the_dense_elimination_under_the_zero_normal_field_condition) {
  for (const auto& c : zero_normal_field_cases) {
    ScratchDir dir;
    WorkingDir in(dir.path());
    write_file("fnam.in", "s1 s2\nt1 t2\n");
    SCOPED_TRACE(c.name);
    RunState dense = solved_with_zero_normal_field(c.problem, SolverChoice::dense);
    RunState compressed = solved_with_zero_normal_field(c.problem, SolverChoice::compressed);
    ASSERT_TRUE(compressed.compressed_solve.used);
    EXPECT_FALSE(compressed.compressed_solve.complex_values);
    EXPECT_TRUE(dense.system_matrix.is_real());
    bool imaginary = false;
    for (int n = 0; n <= dense.model.last_node; ++n) imaginary = imaginary || dense.charge_density[n].im != 0.0;
    EXPECT_EQ(imaginary, c.complex_charges);
    EXPECT_GT(compressed.compressed_solve.compression_ratio, 1.5);
    EXPECT_LE(compressed.compressed_solve.relative_residual, compressed.compressed_solve.target_residual);
    const std::vector<unsigned char> triple = triple_points(dense.model);
    EXPECT_EQ(std::count(triple.begin(), triple.end(), 1) > 0, c.triple_point);
    double scale = 0.0;
    const double difference = largest_difference(dense, compressed, scale);
    ASSERT_GT(scale, 0.0);
    EXPECT_LE(difference, 1e-8 * scale) << difference / scale;

    // The solution's own check leaves the interface rows out, as on the
    // dense path, and passes on the conductor rows.
    evaluate_collocation_nodes(dense, dense.thread_count);
    evaluate_collocation_nodes(compressed, compressed.thread_count);
    const SolutionCheck dense_check = check_solution(dense);
    const SolutionCheck check = check_solution(compressed);
    EXPECT_NO_THROW(enforce_solution_check(compressed, check));
    EXPECT_GT(check.other_left_out, 0);
    EXPECT_EQ(check.other_left_out, dense_check.other_left_out);
    EXPECT_EQ(check.field_node, -1);
    // The physics: the total normal field just off side 1 (the external
    // field's share included) vanishes at every smooth interface node (the
    // ends of an open interface meet a conductor, the ground or the axis, or
    // end free, where the field is singular).
    const ProblemModel& m = compressed.model;
    int nodes_seen = 0;
    for (int b = 0; b <= m.last_boundary; ++b) {
      if (m.boundary_type[b] != BoundaryKind::interface) continue;
      const int first = boundary_first_node(m, b), last = boundary_last_node(m, b);
      for (int n = first; n <= last; ++n) {
        if (triple[std::size_t(n)] || is_junction_node(m, n) || (!boundary_is_closed(m, b) && (n == first || n == last)))
          continue;
        ++nodes_seen;
        EXPECT_LE(complex_abs(compressed.node_en1[n]), 1e-8 * check.field_scale) << "node " << n;
      }
    }
    EXPECT_GT(nodes_seen, 300);
    close_checked(dense.report);
    close_checked(compressed.report);
  }
}

TEST(CompressedSolver, zero_normal_field_results_do_not_depend_on_the_thread_count) {
  for (const std::size_t k : {std::size_t(3), std::size_t(5)}) {
    ScratchDir dir;
    WorkingDir in(dir.path());
    SCOPED_TRACE(zero_normal_field_cases[k].name);
    RunState one = solved_with_zero_normal_field(zero_normal_field_cases[k].problem, SolverChoice::compressed, 1);
    RunState many = solved_with_zero_normal_field(zero_normal_field_cases[k].problem, SolverChoice::compressed, 5);
    expect_the_same_solve(one, many);
  }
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

// A resistive field on the command line: the compressed solve passes the
// solution's own check (the run ends with status 0 only then), its section
// names the complex values, and the densities are the dense run's.
TEST(CompressedSolver, a_resistive_field_on_the_command_line_passes_its_own_check) {
  ScratchDir dense_dir, compressed_dir;
  for (const auto* d : {&dense_dir, &compressed_dir}) {
    write_file(*d / "norvex.in", resistive_cases[2].problem);
    write_file(*d / "fnam.in", "s1 s2\nt1 t2\n");
  }
  const ProgramResult dense = run_program(ferrinl_path(), {"-1", "--solver", "dense"}, dense_dir.path());
  const ProgramResult compressed = run_program(ferrinl_path(), {"-1", "--solver", "compressed"}, compressed_dir.path());
  ASSERT_EQ(dense.status, 0) << dense.err;
  ASSERT_EQ(compressed.status, 0) << compressed.err;
  const std::string report = read_file(compressed_dir / "norvex.out");
  const std::size_t section = report.find("##\t Solution of the system in compressed form\t##");
  ASSERT_NE(section, std::string::npos);
  EXPECT_LT(report.find("Check of the solution against its own conditions"), section);
  EXPECT_NE(report.find(" complex (", section), std::string::npos);
  const std::vector<std::string> a = read_lines(dense_dir / "norvex.q"), b = read_lines(compressed_dir / "norvex.q");
  ASSERT_EQ(a.size(), b.size());
  double scale = 0.0, difference = 0.0;
  for (std::size_t k = 0; k < a.size(); ++k) {
    double ar = 0, ai = 0, br = 0, bi = 0;
    ASSERT_EQ(std::sscanf(a[k].c_str(), "%lf %lf", &ar, &ai), 2) << a[k];
    ASSERT_EQ(std::sscanf(b[k].c_str(), "%lf %lf", &br, &bi), 2) << b[k];
    scale = std::max(scale, std::hypot(ar, ai));
    difference = std::max(difference, std::hypot(ar - br, ai - bi));
  }
  EXPECT_LE(difference, 1e-8 * scale);
}

// The mesh refinement solves each step with the chosen solver: the report
// it leaves is its last step's, with the compressed section.
TEST(CompressedSolver, the_refinement_steps_solve_with_the_chosen_solver) {
  for (const char* solver : {"dense", "compressed"}) {
    ScratchDir dir;
    write_file(dir / "norvex.in", small_problems::sphere_above_plane(20));
    write_file(dir / "fnam.in", "s1 s2\n");
    const ProgramResult r = run_program(ferrinl_path(), {"--refine", "1e-3", "--solver", solver}, dir.path());
    ASSERT_EQ(r.status, 0) << solver << ": " << r.err;
    const bool section = read_file(dir / "norvex.out").find("Solution of the system in compressed form") != std::string::npos;
    EXPECT_EQ(section, std::string(solver) == "compressed") << solver;
  }
}

}  // namespace

namespace {

TEST(CompressedSolver, the_automatic_choice_takes_it_for_large_systems) {
  ScratchDir dir;
  WorkingDir in(dir.path());
  RunState small = stage_setup::prepare_run(small_problems::sphere_above_plane(compressed_solver_nodes - 2));
  RunState large = stage_setup::prepare_run(small_problems::sphere_above_plane(compressed_solver_nodes - 1));
  EXPECT_FALSE(uses_compressed_solver(small));
  EXPECT_TRUE(uses_compressed_solver(large));
  large.settings.null_condition = 1;  // the zero-normal-field rows are built in blocks too
  EXPECT_TRUE(uses_compressed_solver(large));
  large.settings.null_condition = 0;
  large.options.solver = SolverChoice::dense;
  EXPECT_FALSE(uses_compressed_solver(large));
  small.options.solver = SolverChoice::compressed;
  EXPECT_TRUE(uses_compressed_solver(small));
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

TEST(CompressedSolver, a_large_resistive_problem_is_checked_for_its_compressed_size) {
  // 60,000 nodes of a capacitive-resistive field: the dense complex matrix
  // would need 57.6 GB, the compressed one under 2 GB; the automatic choice
  // takes the compressed solver, and the memory check asks for its size.
  ScratchDir dir;
  WorkingDir in(dir.path());
  RunState run = stage_setup::prepare_run(
      "2 1 0 0.0 50\n2\n1 2\n0 1 100.0 0.0\n4 30000 0.0 2.0 1.0 1.0 -90.0 90.0\n0 1 1.0 4.0 1e25 1e8\n"
      "4 29999 1e11 0.0 2.0 1.2 1.2 -90.0 90.0\n");
  ASSERT_EQ(run.model.last_node + 1, 60001);
  EXPECT_TRUE(uses_compressed_solver(run));
  EXPECT_NO_THROW(check_solve_fits(run));
  run.options.solver = SolverChoice::dense;
  EXPECT_THROW(check_solve_fits(run), RunError);
  const double complex_bytes = double(compressed_solve_bytes(run.model.last_node, SystemArithmetic::complex));
  EXPECT_LT(complex_bytes, 2e9);
  EXPECT_GT(complex_bytes, 1.9 * double(compressed_solve_bytes(run.model.last_node, SystemArithmetic::real)));
  close_checked(run.report);
}

}  // namespace
