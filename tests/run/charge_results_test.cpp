// The charge of elements and boundaries, and "norvex.q" written and read
// back. Densities are set by hand so that the integrals are known exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "solver/run/read_stored_results.h"
#include "solver/run/element_charge.h"
#include "solver/run/report_charges.h"
#include "solver/base/run_error.h"
#include "tests/support/small_problems.h"
#include "tests/support/stage_run_setup.h"
#include "tests/support/test_support.h"

namespace {

using namespace test_support;

const double pi = 4.0 * std::atan(1.0);

Complex boundary_charge(const RunState& run, int b) {
  Complex q{};
  for (int e = run.model.boundary_node_range[3 * b]; e <= run.model.boundary_node_range[3 * b + 1]; ++e)
    q = complex_add(q, element_charge(run.model, run.charge_density, run.tables, e));
  return q;
}

struct ChargeCase {
  const char* name;
  std::string problem;
  std::function<double(double r, double z)> density;  // at a node
  double charge;
};

TEST(ChargeResults, integrated_charge_of_known_density_profiles) {
  const auto one = [](double, double) { return 1.0; };
  const ChargeCase cases[] = {
      // Uniform density on a sphere of radius 1 (arcs are exact geometry).
      {"sphere", small_problems::sphere_above_plane(12), one, 4.0 * pi},
      // The same sphere described from the top down carries the same charge.
      {"sphere described downwards", "0 1 0 0.0\n1\n1\n0 1 100.0\n4 12 0.0 2.0 1.0 1.0 90.0 -90.0\n", one, 4.0 * pi},
      // A planar circle whose last element runs from 270 degrees to node 0 at 0.
      {"closed circle", "0 0 0 0.0\n1\n1\n1 1 100.0\n4 4 0.0 2.0 0.5 0.5 0.0 360.0\n", one, pi},
      // One element from 315 to 405 degrees: a quarter turn through angle 0.
      {"arc through angle zero", "0 0 0 0.0\n1\n1\n0 1 100.0\n4 1 0.0 2.0 2.0 2.0 315.0 405.0\n", one, pi},
      // The same circle as "closed circle" from -90 degrees: the closing
      // element ends at 270, a full turn on from the start.
      {"closed circle from -90", "0 0 0 0.0\n1\n1\n1 1 100.0\n4 8 0.0 2.0 0.5 0.5 -90.0 270.0\n", one, pi},
      // Density equal to x on a line from x = 0 to 2: linear elements are exact.
      {"linear density on a line", "0 0 0 0.0\n1\n1\n0 1 100.0\n1 4 1.0 0.0 2.0\n",
       [](double r, double) { return r; }, 2.0},
      // A disc of radius 1 around the axis described towards the axis.
      {"disc towards the axis", "0 1 0 0.0\n1\n1\n0 1 100.0\n1 5 1.0 1.0 0.0\n", one, pi},
      // A 45-degree cone from (0, 1) to (1, 2): lateral surface pi r s.
      {"cone", "0 1 0 0.0\n1\n1\n0 1 100.0\n5 3 0.0 1.0 1.0 2.0\n", one, pi * std::sqrt(2.0)},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    WorkingDir in(dir.path());
    RunState run = stage_setup::prepare_run(c.problem);
    close_checked(run.report);
    for (int n = 0; n <= run.model.last_node; ++n)
      run.charge_density[n] = {c.density(run.model.node_r[n], run.model.node_z[n]), 0.0};
    const Complex q = boundary_charge(run, 0);
    EXPECT_NEAR(q.re, c.charge, 2e-4 * c.charge) << c.name;
    EXPECT_EQ(q.im, 0.0) << c.name;
  }
}

// Sphere of 4 elements (nodes 0 to 4) with density 1 on every node.
const std::string small_sphere = small_problems::sphere_above_plane(4);

TEST(ChargeResults, solved_densities_go_to_the_charge_file_and_the_listing) {
  ScratchDir dir;
  WorkingDir in(dir.path());
  RunState run = stage_setup::prepare_run(small_sphere);
  const std::string echo = read_file("norvex.out");
  for (int n = 0; n <= 4; ++n) run.charge_density[n] = {1.0, 0.0};
  run.system_matrix = make_system_matrix(9);
  report_charges(run);
  const std::string report = stage_setup::report_after_echo(run, echo);

  EXPECT_TRUE(run.system_matrix.entries.empty());
  std::string q;
  // Stored at full precision: 17 significant digits, the shortest of them shown.
  for (int n = 0; n <= 4; ++n) q += "1   0  \n";
  EXPECT_EQ(read_file("norvex.q"), q);
  const std::string expected_head =
      "\n\n##\t Charge Densities at the collocation points\t##\n\n"
      "Node =     0\t  Sigma =   1.000000    Node =     1\t  Sigma =   1.000000    \n"
      "Node =     2\t  Sigma =   1.000000    Node =     3\t  Sigma =   1.000000    \n"
      "Node =     4\t  Sigma =   1.000000    \n\n\n"
      "##\t Integrated Charge on each Boundary \t##\n\t Note :  Unit of charge is  pC.\n\n"
      "\n---\t Charge on Boundary   1\t=\t";
  ASSERT_EQ(report.substr(0, expected_head.size()), expected_head);
  // 4 pi a^2 times 8.852 pC, written as two numbers also for a d.c. field.
  double re = 0, im = 1;
  ASSERT_EQ(std::sscanf(report.c_str() + expected_head.size(), "%lf\t%lf\t\n\n\n\n", &re, &im), 2);
  EXPECT_NEAR(re, 4.0 * pi * 8.852, 1e-3);
  EXPECT_EQ(im, 0.0);
}

TEST(ChargeResults, stored_charges_are_read_back_and_not_rewritten) {
  ScratchDir dir;
  WorkingDir in(dir.path());
  const std::string stored = "0.5 -1\n1.5 0\n  2.5 0.25 3.5 0 4.5 0\n";  // any white space
  write_file("norvex.q", stored);
  RunState run = stage_setup::prepare_run(small_sphere, 2.0);  // a result run
  ASSERT_EQ(run.model.use_stored_results, 1);
  run.model.field_type = FieldType::ac_capacitive;  // show both parts in the listing
  read_stored_charges(run);
  report_charges(run);
  close_checked(run.report);
  EXPECT_EQ(read_file("norvex.q"), stored);
  EXPECT_EQ(run.charge_density[0].re, 0.5);
  EXPECT_EQ(run.charge_density[0].im, -1.0);
  EXPECT_EQ(run.charge_density[2].im, 0.25);
  EXPECT_EQ(run.charge_density[4].re, 4.5);
  EXPECT_NE(read_file("norvex.out").find("Node =     0\t  Sigma =   0.500000\t-1.000000\tNode =     1\t"),
            std::string::npos);
}

TEST(ChargeResults, missing_or_short_charge_file_stops_a_result_run) {
  const struct {
    const char* content;  // nullptr: no file
    std::string message;
  } cases[] = {
      {nullptr, "Can not open file norvex.q for reading !\n"},
      {"1 0\n2 0\n3 0\n", "Error in file norvex.q: it holds the charge densities of 3 nodes, the problem has 5.\n"},
      {"1 0\n2 0\n3 0\n4\n", "Error in file norvex.q: it holds the charge densities of 3 nodes, the problem has 5.\n"},
      {"1 0\n2 0\nnan 0\n4 0\n5 0\n", "Error in file norvex.q: \"nan\" is not a finite number"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    WorkingDir in(dir.path());
    if (c.content) write_file("norvex.q", c.content);
    RunState run = stage_setup::prepare_run(small_sphere, 1.0);
    try {
      read_stored_charges(run);
      ADD_FAILURE() << c.message << ": accepted";
    } catch (const RunError& e) {
      EXPECT_EQ(std::string(e.what()).substr(0, c.message.size()), c.message);
    }
  }
}

}  // namespace

namespace {

// A sphere at 1e-6 V: its densities are about 1e-6, which six decimals would
// have cut to one digit. Stored and read back by a result run, they are the
// computed ones to the last bits; so are the node results.
TEST(ChargeResults, stored_densities_of_a_microvolt_sphere_read_back_at_full_precision) {
  ScratchDir dir;
  WorkingDir in(dir.path());
  const std::string problem = "0 1 0 0.0\n1\n1\n0 1 1e-6\n4 12 0.0 2.0 1.0 1.0 -90.0 90.0\n";
  RunState solved = stage_setup::prepare_run(problem);
  compute_results(solved);
  close_checked(solved.report);
  RunState stored = stage_setup::prepare_run(problem, 7.0);
  compute_results(stored);
  close_checked(stored.report);
  for (int n = 0; n <= solved.model.last_node; ++n) {
    ASSERT_GT(std::abs(solved.charge_density[n].re), 1e-8) << n;
    EXPECT_NEAR(stored.charge_density[n].re, solved.charge_density[n].re, 1e-15 * std::abs(solved.charge_density[n].re))
        << "node " << n;
    EXPECT_NEAR(stored.node_en1[n].re, solved.node_en1[n].re, 1e-15 * std::abs(solved.node_en1[n].re)) << "node " << n;
  }
}

}  // namespace
