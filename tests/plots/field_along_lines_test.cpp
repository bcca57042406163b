// Field along lines (run mode 2): 50 samples per typed-in line of the
// potential magnitude and the resultant stress.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "solver/plots/plot_field_along_lines.h"
#include "solver/run/read_problem.h"
#include "tests/support/solved_sphere_example.h"

namespace {

using namespace test_support;
using namespace solved_sphere;

std::string row_start(int j) {
  char text[16];
  std::snprintf(text, sizeof text, "%5d  ", j);
  return text;
}

class FieldAlongLines : public SolvedSphere {};

TEST_F(FieldAlongLines, potential_and_stress_along_the_axis_match_the_image_series) {
  // Below the sphere across the gap to the plane, and above it.
  const auto run = run_option("2", "2\n0 0.1\n0 0.9\n0 3.1\n0 5.0\n");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "\n  ? No. of lines = "
            "    ? Starting Co-ordinates of Line 1 (rs1,zs1) =     ? Ending   Co-ordinates of Line 1 (re1,ze1) = "
            "    ? Starting Co-ordinates of Line 2 (rs2,zs2) =     ? Ending   Co-ordinates of Line 2 (re2,ze2) = ");

  // The end points beside the table, for plotting against the distance along each line.
  EXPECT_EQ(read_file(dir / "norvex.lin_cfg"), "2\n0.000000  0.100000  0.000000  0.900000\n"
                                               "0.000000  3.100000  0.000000  5.000000\n");
  const std::vector<std::string> rows = read_lines(dir / "norvex.lin");
  ASSERT_EQ(rows.size(), 50u);
  const double lines[2][2] = {{0.1, 0.9}, {3.1, 5.0}};
  for (int j = 1; j <= 50; ++j) {
    const std::string& row = rows[static_cast<std::size_t>(j - 1)];
    EXPECT_EQ(row.substr(0, 7), row_start(j));
    const std::vector<double> v = numbers_of(row);
    ASSERT_EQ(v.size(), 5u) << row;
    for (int k = 0; k < 2; ++k) {
      const double z = lines[k][0] + (j - 1) * (lines[k][1] - lines[k][0]) / 49.0;
      const ExactField f = exact.at(0.0, z);
      // 60 linear elements hold the potential to a few hundredths of a
      // per cent off the surface.
      EXPECT_NEAR(v[1 + 2 * k], f.potential, 0.001 * potential) << "line " << k + 1 << " at z = " << z;
      EXPECT_NEAR(v[2 + 2 * k], f.magnitude(), 0.002 * f.magnitude()) << "line " << k + 1 << " at z = " << z;
    }
  }
}

TEST_F(FieldAlongLines, input_ending_during_a_line_keeps_the_lines_typed_in) {
  const auto run = run_option("2", "3\n0 0.5\n0 0.6\n1.5 2\n");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("End of input"), std::string::npos) << run.out;
  const std::vector<std::string> rows = read_lines(dir / "norvex.lin");
  ASSERT_EQ(rows.size(), 50u);
  for (const std::string& row : rows) EXPECT_EQ(numbers_of(row).size(), 3u) << row;
  EXPECT_EQ(read_file(dir / "norvex.lin_cfg"), "1\n0.000000  0.500000  0.000000  0.600000\n");
}

TEST_F(FieldAlongLines, answer_that_is_not_a_number_is_asked_again) {
  const auto run = run_option("2", "one\n1\n0 x\n0 0.5\n0 0.5\n");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> rows = read_lines(dir / "norvex.lin");
  ASSERT_EQ(rows.size(), 50u);
  // A line whose start and end coincide has 50 identical samples.
  for (const std::string& row : rows) {
    const std::vector<double> v = numbers_of(row);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(row.substr(7), rows[0].substr(7));
  }
  EXPECT_NEAR(numbers_of(rows[0])[1], exact.at(0.0, 0.5).potential, 0.001 * potential);
}

// A sample on a dielectric-dielectric boundary: the stored node results
// are used, the stress is that of the stronger side and the potential is
// written as its magnitude.
struct InterfaceCase {
  Complex potential, er1, ez1, er2, ez2;
  double magnitude, stress;
};

TEST(FieldAlongLinesSample, on_an_interface_the_stronger_side_and_the_potential_magnitude_count) {
  ScratchDir dir;
  WorkingDir here(dir.path());
  // A flat interface at z = 0.5, nodes at r = 0.2, 0.4, ..., 1.0.
  write_file(dir / "norvex.in", "0 0 0 0.0\n1\n2\n0 1 2.0 1.0\n1 4 0.5 0.2 1.0\n");
  Solution run;
  read_problem(run.model, -1.0);
  resize_after_reading(run.model);
  const std::size_t n = run.model.node_r.size();
  for (auto* a : {&run.charge_density, &run.node_potential, &run.node_er1, &run.node_ez1, &run.node_er2,
                  &run.node_ez2})
    a->assign(n, Complex{});
  for (const InterfaceCase& c : {InterfaceCase{{-40, 0}, {3, 0}, {4, 0}, {6, 0}, {8, 0}, 40, 10},
                                InterfaceCase{{25, 0}, {5, 0}, {12, 0}, {3, 0}, {-4, 0}, 25, 13}}) {
    run.node_potential[2] = c.potential;
    run.node_er1[2] = c.er1;
    run.node_ez1[2] = c.ez1;
    run.node_er2[2] = c.er2;
    run.node_ez2[2] = c.ez2;
    LocateTable scratch = make_locate_table();
    const SampledLine at_node{0.6, 0.5, 0.6, 0.5};
    for (int j : {1, 50}) {
      const LineSample s = sample_line(run, at_node, j, scratch);
      EXPECT_DOUBLE_EQ(s.potential_magnitude, c.magnitude);
      EXPECT_DOUBLE_EQ(s.stress, c.stress);
    }
  }
}

}  // namespace
