// The solution's check of itself: a solved problem meets the conditions its
// rows state (potentials of conductors, the normal-field condition of
// interfaces, the charge balance of floating conductors) from the node
// results of the collocation evaluation; a solution spoilt after the solve
// fails, naming the node and the condition.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "solver/evaluation/evaluate_collocation_nodes.h"
#include "solver/problem/geometric_measures.h"
#include "solver/run/check_solution.h"
#include "solver/run/compute_boundary_geometry.h"
#include "solver/run/read_iteration_inputs.h"
#include "solver/base/run_error.h"
#include "solver/run/set_up_and_solve.h"
#include "tests/support/small_problems.h"
#include "tests/support/stage_run_setup.h"
#include "tests/support/test_support.h"

namespace {

using namespace test_support;

// A sphere at 100 V; a dielectric sphere in a uniform field; a floating
// ring in the field of an electrode (planar).
const std::string electrode = small_problems::sphere_above_plane(20);
const char* const interface = "0 1 0 1000.0\n1\n2\n0 1 1.0 4.0\n4 20 0.0 10.0 1.0 1.0 -90.0 90.0\n";
const char* const floating =
    "0 0 0 0.0\n2\n1 3\n0 1 100.0\n1 20 2.0 -10.0 10.0\n1 1\n4 20 0.0 1.0 0.25 0.25 0.0 360.0\n";

void solve_in_process(RunState& run) {
  read_iteration_inputs(run);
  compute_boundary_geometry(run);
  set_up_and_solve(run);
  evaluate_collocation_nodes(run, run.thread_count);
}

std::string failure_of(const RunState& run, const SolutionCheck& check) {
  try {
    enforce_solution_check(run, check);
  } catch (const RunError& e) {
    return e.what();
  }
  return "";
}

// A problem solved in a scratch directory of its own, which is the working
// directory while it lives; the report is closed at the end.
struct SolvedInScratch {
  ScratchDir dir;
  WorkingDir here{dir.path()};
  RunState run;
  explicit SolvedInScratch(const std::string& problem, const char* names = "a b\n") {
    write_file("fnam.in", names);
    run = stage_setup::prepare_run(problem);
    solve_in_process(run);
  }
  ~SolvedInScratch() { close_checked(run.report); }
  SolvedInScratch(const SolvedInScratch&) = delete;
  SolvedInScratch& operator=(const SolvedInScratch&) = delete;
};

struct SpoilCase {
  const char* name;
  const char* problem;
  int node;             // whose density is changed by 1 % after the solve
  const char* message;  // part of the failure
};

TEST(SolutionCheck, a_sound_solve_passes_and_a_spoilt_density_fails_naming_the_condition) {
  const SpoilCase cases[] = {
      {"electrode", electrode.c_str(), 10, "The solution fails its own check: the potential of node "},
      {"interface", interface, 5, "The solution fails its own check: the normal-field condition of the interface at node 5 (boundary 1)"},
      {"floating conductor", floating, 30, "The solution fails its own check: "},
  };
  for (const SpoilCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WorkingDir here(dir.path());
    write_file("fnam.in", "a b c d\n");
    RunState run = stage_setup::prepare_run(c.problem);
    solve_in_process(run);
    const SolutionCheck sound = check_solution(run);
    EXPECT_LT(largest_residual(sound), 1e-9);
    EXPECT_EQ(failure_of(run, sound), "");

    run.charge_density[c.node] = complex_scale(run.charge_density[c.node], 1.01);
    evaluate_collocation_nodes(run, run.thread_count);
    const SolutionCheck spoilt = check_solution(run);
    EXPECT_GT(largest_residual(spoilt), solution_check_bound);
    const std::string message = failure_of(run, spoilt);
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    EXPECT_NE(message.find("(bound 1e-06)"), std::string::npos) << message;
    close_checked(run.report);
  }
}

TEST(SolutionCheck, a_floating_conductor_with_net_charge_fails_its_balance) {
  ScratchDir dir;
  WorkingDir here(dir.path());
  write_file("fnam.in", "a b c d\n");
  RunState run = stage_setup::prepare_run(floating);
  solve_in_process(run);
  // The same density added on every node of the ring changes its charge,
  // and shifts its potential almost evenly.
  for (int n = 21; n <= 40; ++n) run.charge_density[n] = complex_add_real(run.charge_density[n], 1.0);
  evaluate_collocation_nodes(run, run.thread_count);
  const SolutionCheck check = check_solution(run);
  EXPECT_GT(check.charge_residual, solution_check_bound);
  EXPECT_EQ(check.charge_boundary, 1);
  close_checked(run.report);
}

TEST(SolutionCheck, the_closing_note_names_the_residuals_the_bound_and_what_was_left_out) {
  ScratchDir dir;
  WorkingDir here(dir.path());
  write_file("fnam.in", "a b c d\n");
  RunState run = stage_setup::prepare_run(floating);
  solve_in_process(run);
  const SolutionCheck check = check_solution(run);
  std::FILE* out = run.report.get();
  report_solution_check(out, check);
  close_checked(run.report);
  const std::string report = read_file("norvex.out");
  EXPECT_NE(report.find("**  Check of the solution against its own conditions :"), std::string::npos);
  EXPECT_NE(report.find("(bound 1.0e-06; potentials relative to 100 V"), std::string::npos);
  EXPECT_NE(report.find("Charge balance of floating bodies"), std::string::npos);
  EXPECT_NE(report.find("Left out: 0 interface corner nodes"), std::string::npos);
}

// Sound solves of awkward shapes pass their check: a coating a thousandth of
// the radius thick stays an interface (not a ring of triple points), and a
// coating whose nodes sit between those of its conductor is left out where
// the rows integrate the near elements more finely than the node
// evaluation does.
TEST(SolutionCheck, thin_coatings_pass_and_say_what_was_left_out) {
  struct Case {
    const char* name;
    const char* problem;
    const char* left_out;
  };
  const Case cases[] = {
      // A coating thinner than 1 % of its element length is refused
      // by the contour checks (it cannot be told from a contour lying on the
      // electrode); 2e-3 is 2.5 % of the element length here.
      {"coated sphere, gap 2e-3",
       "0 1 0 0.0\n2\n1 2\n0 1 100.0\n4 40 0.0 3.0 1.0 1.0 -90.0 90.0\n0 1 1.0 4.0\n"
       "4 40 0.0 3.0 1.002 1.002 -90.0 90.0\n",
       " 0 triple-point nodes"},
      {"coated cylinder, nodes staggered, gap 5e-3",
       "0 0 0 0.0\n2\n1 2\n1 1 100.0\n4 40 0.0 3.0 1.0 1.0 0.0 360.0\n1 1 1.0 4.0\n"
       "4 40 0.0 3.0 1.005 1.005 4.5 364.5\n",
       " 40 interface nodes closer to another element than a tenth of its length"},
      // Volume conduction enters y = eps0 eps_r - j / (2 pi f rho); an
      // insulating surface adds no conduction term, so the nodes are checked.
      {"resistive coating of an a.c. conductor",
       "2 0 0 0.0 50.0\n2\n1 2\n1 1 100.0 0.0\n4 40 0.0 3.0 0.1 0.1 0.0 360.0\n1 1 1.0 4.0 1e25 2e7\n"
       "4 40 1e25 0.0 3.0 0.2 0.2 0.0 360.0\n",
       "Normal-field condition, interfaces"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    write_file(dir / "norvex.in", c.problem);
    write_file(dir / "fnam.in", "a b c d\n");
    const ProgramResult r = run_program(ferrinl_path(), {"-1"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string report = read_file(dir / "norvex.out");
    const auto at = report.find("Largest residual = ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_LT(std::stod(report.substr(at + 19)), solution_check_bound);
    EXPECT_NE(report.find(c.left_out, at), std::string::npos);
  }
}

}  // namespace

namespace {

using namespace test_support;
namespace fs = std::filesystem;

// The highest stress of the report's first conductor, V/m.
double highest_conductor_stress(const std::string& report) {
  const std::string key = "( = Highest Normal Stress ) =  ";
  const auto at = report.find(key);
  return at == std::string::npos ? -1.0 : std::stod(report.substr(at + key.size()));
}

// A planar circle of radius 0.5 m, centre 1.5 m above the plane, at 1000 V:
// a line charge and its image, exact highest stress 1604.5563 V/m. Written
// from another start angle, the same circle once integrated its elements
// along another path than its nodes (the potentials met at every node,
// the field several times too high). Whatever the start, a run either
// solves it right or is refused by Gauss's law, never reports a wrong stress.
TEST(SolutionCheck, a_circle_from_any_start_angle_is_solved_right_or_refused_by_gauss_law) {
  const double exact = 1604.5563;
  const double accuracy = 1e-3;  // 64 elements give 1604.87 V/m from 0 degrees
  for (const char* arc : {"0.0 360.0", "-90.0 270.0", "90.0 450.0", "-180.0 180.0"}) {
    SCOPED_TRACE(arc);
    ScratchDir dir;
    write_file(dir / "norvex.in", std::string("0 0 0 0.0\n1\n1\n1 1 1000.0\n4 64 0.0 1.5 0.5 0.5 ") + arc + "\n");
    write_file(dir / "fnam.in", "a b\n");
    const ProgramResult r = run_program(ferrinl_path(), {"-1"}, dir.path());
    const bool from_zero = std::string(arc) == "0.0 360.0";
    if (r.status != 0 && !from_zero) {
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.err.find("The solution fails its own check: Gauss's law at node "), std::string::npos) << r.err;
      EXPECT_FALSE(fs::exists(dir / "norvex.q"));
      EXPECT_FALSE(fs::exists(dir / "norvex.rsl"));
      continue;
    }
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string report = read_file(dir / "norvex.out");
    EXPECT_NEAR(highest_conductor_stress(report), exact, accuracy * exact);
    const auto at = report.find("  Gauss's law, conductor nodes        ");
    ASSERT_NE(at, std::string::npos) << report;
    EXPECT_LT(std::stod(report.substr(at + 38)), 1e-3);
    EXPECT_NE(report.find("(bound 2.0e-01; relative to "),
              std::string::npos);
  }
}

// Gauss's law sees what the conductor rows cannot: a normal field that
// does not match the charge while every potential is met. A correct solve
// of the circle passes; the same solve with the field of one node changed
// (as a wrong integration path changes it) fails, naming the node.
TEST(SolutionCheck, a_normal_field_that_does_not_match_the_charge_fails_gauss_law) {
  struct Case {
    const char* name;
    double factor;  // on the field of the node of the highest stress
    bool fails;
  };
  const Case cases[] = {
      {"as solved", 1.0, false},
      {"5 % off, within the discretization's reach", 1.05, false},
      {"half as high again", 1.5, true},
      {"half as high", 0.5, true},
      {"reversed", -1.0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SolvedInScratch solved("0 0 0 0.0\n1\n1\n1 1 1000.0\n4 64 0.0 1.5 0.5 0.5 0.0 360.0\n");
    RunState& run = solved.run;
    const int n = run.max_stress_node;
    ASSERT_GT(n, 0);
    run.node_er1[n] = complex_scale(run.node_er1[n], c.factor);
    run.node_ez1[n] = complex_scale(run.node_ez1[n], c.factor);
    run.node_en1[n] = complex_scale(run.node_en1[n], c.factor);
    const SolutionCheck check = check_solution(run);
    EXPECT_LT(largest_residual(check), 1e-9);  // the rows' conditions hold throughout
    const std::string message = failure_of(run, check);
    if (c.fails) {
      EXPECT_GT(check.gauss_residual, gauss_law_bound);
      EXPECT_EQ(check.gauss_node, n);
      EXPECT_NE(message.find("Gauss's law at node " + std::to_string(n) + " (boundary 1), a smooth conductor node"),
                std::string::npos)
          << message;
    } else {
      EXPECT_EQ(message, "");
    }
  }
}

// The sign conventions on the sphere above the plane: travelled from its
// lowest point up, its normal points out into the air, where the field is
// the charge density over eps0 and Gauss's law is met to the accuracy of
// the mesh, better on a finer one. Travelled the other way its side 1 is
// the metal: left out until the medium side is known.
TEST(SolutionCheck, gauss_law_holds_on_the_sphere_and_converges_with_the_mesh) {
  double previous = 1.0;
  for (const int elements : {15, 30, 60}) {
    SCOPED_TRACE(elements);
    SolvedInScratch solved(small_problems::sphere_above_plane(elements), "a\n");
    const RunState& run = solved.run;
    const SolutionCheck check = check_solution(run);
    EXPECT_GT(check.gauss_node, 1);
    EXPECT_LT(check.gauss_residual, previous / 2.0);
    previous = check.gauss_residual;
    EXPECT_EQ(check.gauss_corners_left_out, 2);  // the ends on the axis
    EXPECT_EQ(check.gauss_beside_corners_left_out, 2);
    for (int n = 2; n < elements - 1; ++n) EXPECT_GT(run.node_en1[n].re, 0.0) << n;
  }
  EXPECT_LT(previous, 1e-4);

  const SolvedInScratch reversed("0 1 0 0.0\n1\n1\n0 1 100.0\n4 30 0.0 2.0 1.0 1.0 90.0 -90.0\n", "a\n");
  const SolutionCheck check = check_solution(reversed.run);
  EXPECT_EQ(check.gauss_node, -1);
  EXPECT_EQ(check.gauss_sides_left_out, 27);
  EXPECT_EQ(failure_of(reversed.run, check), "");
}

}  // namespace

namespace {

using namespace test_support;

// A node that its elements do not pass through (what a closed arc whose
// parameters ran out of step with its nodes made of every node): the node
// of a solved circle, and of a solved open arc, moved off the arc by a
// twentieth of an element after the solve. On the circle the field at the
// node no longer vanishes on the metal side; across the sheet the field
// no longer jumps by the node's charge. Either way Gauss's law fails there.
TEST(SolutionCheck, a_node_off_the_path_of_its_elements_fails_gauss_law) {
  struct Case {
    const char* name;
    const char* problem;
    int node;
    bool sheet;
  };
  const Case cases[] = {
      {"circle", "0 0 0 0.0\n1\n1\n1 1 1000.0\n4 64 0.0 1.5 0.5 0.5 0.0 360.0\n", 20, false},
      {"open arc", "0 0 0 0.0\n1\n1\n0 1 1000.0\n4 32 0.0 1.5 0.5 0.5 -90.0 90.0\n", 12, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SolvedInScratch solved(c.problem);
    RunState& run = solved.run;
    const SolutionCheck sound = check_solution(run);
    EXPECT_GE(sound.gauss_node, 0);
    EXPECT_EQ(sound.gauss_on_sheet, c.sheet);
    EXPECT_LT(sound.gauss_residual, 1e-2);

    const double step = 0.05 * element_length(c.node, run.model);
    const double theta = run.normal_angle[c.node];
    run.model.node_r[c.node] = run.model.node_r[c.node] + step * std::cos(theta);
    run.model.node_z[c.node] = run.model.node_z[c.node] + step * std::sin(theta);
    evaluate_collocation_nodes(run, run.thread_count);
    const SolutionCheck moved = check_solution(run);
    EXPECT_GT(moved.gauss_residual, gauss_law_bound);
    EXPECT_EQ(moved.gauss_node, c.node);
    EXPECT_EQ(moved.gauss_on_sheet, c.sheet);
  }
}

}  // namespace
