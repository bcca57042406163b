// Straight lines that run almost, but not exactly, along an axis: the real
// solver on a conductor line whose slope is tiny gives the result of the
// line parallel to the axis. A line parametrized by the wrong coordinate
// gives conductor nodes far off their potential and stresses of 1e12 V/m.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

using namespace test_support;

struct LineRun {
  int status = -1;
  std::vector<double> potentials;  // real part at every node, V
  double highest_stress = 0.0;     // of the system, V/m
};

LineRun solve_line(const std::string& problem) {
  ScratchDir dir;
  write_file(dir / "norvex.in", problem);
  write_file(dir / "fnam.in", "a b\n");
  LineRun run;
  run.status = run_program(ferrinl_path(), {"-1"}, dir.path()).status;
  if (run.status != 0) return run;
  std::ifstream rsl(dir / "norvex.rsl");
  int max_node = 0;
  rsl >> max_node;
  double re = 0.0, im = 0.0;
  for (int k = 0; rsl >> re >> im; ++k)
    if (k % 9 == 0) run.potentials.push_back(re);
  const std::string report = read_file(dir / "norvex.out");
  const std::string label = "Resultant Stress = ";
  const auto at = report.rfind(label);
  if (at != std::string::npos) run.highest_stress = std::stod(report.substr(at + label.size()));
  return run;
}

struct SlopeCase {
  const char* name;
  const char* sloped;     // the conductor line, almost along an axis
  const char* reference;  // the same line exactly along the axis
};

std::string problem_of(int geometry, const char* line) {
  return "0 " + std::to_string(geometry) + " 0 0.0\n1\n1\n0 1 100.0\n" + line + "\n";
}

TEST(SlopedLines, a_line_sloped_by_less_than_a_milliradian_gives_the_result_of_the_straight_one) {
  const SlopeCase cases[] = {
      {"rising two-point line", "5 10 0.1 1.0 1.1 1.0005", "5 10 0.1 1.0 1.1 1.0"},
      {"falling two-point line", "5 10 0.1 1.0005 1.1 1.0", "5 10 0.1 1.0 1.1 1.0"},
      {"line travelled towards the axis", "5 10 1.1 1.0005 0.1 1.0", "5 10 1.1 1.0 0.1 1.0"},
      {"slope of 2e-6", "5 10 0.1 1.0 1.1 1.000002", "5 10 0.1 1.0 1.1 1.0"},
      // An angled line at 0.02 degrees, rising 0.0002 over 0.5730 in r.
      {"angled line", "3 10 0.1 0.02 1.0 1.0002", "1 10 1.0 0.1 0.672958"},
      {"angled line travelled towards smaller r", "3 10 0.672958 180.02 1.0002 1.0", "1 10 1.0 0.672958 0.1"},
      {"almost vertical line", "5 10 1.0 1.0 1.0005 2.0", "5 10 1.0 1.0 1.0 2.0"},
  };
  for (const int geometry : {1, 0}) {
    for (const SlopeCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (geometry == 1 ? ", axisymmetric" : ", planar"));
      const LineRun sloped = solve_line(problem_of(geometry, c.sloped));
      const LineRun flat = solve_line(problem_of(geometry, c.reference));
      ASSERT_EQ(sloped.status, 0);
      ASSERT_EQ(flat.status, 0);
      ASSERT_EQ(sloped.potentials.size(), 11u);
      // The conductor's own nodes: the potential the system was built for.
      for (const double v : sloped.potentials) EXPECT_NEAR(v, 100.0, 1e-4);
      EXPECT_NEAR(sloped.highest_stress, flat.highest_stress, 0.01 * flat.highest_stress);
    }
  }
}

}  // namespace
