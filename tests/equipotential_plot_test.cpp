// Run mode 3 end to end: the dialogue on standard input, "norvex.eqp_cfg"
// and "norvex.eqp", and the traced lines against exact potentials.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/plot_run_fixtures.h"
#include "tests/solved_sphere_example.h"
#include "tests/test_support.h"

namespace {

using plot_runs::occurrences;
using plot_runs::Point;
using plot_runs::SolvedProblem;
using test_support::read_file;

const double pi = 4.0 * std::atan(1.0);

constexpr const char* count_prompt = "\n   ? How many equipotential lines  = ";
constexpr const char* r_range_question = "   ? Set search range in r-coordinate ( y/n ) =  ";
constexpr const char* z_range_question = "   ? Set search range in z-coordinate ( y/n ) =  ";
constexpr const char* invalid_range_text =
    "\n\n*****\t Invalid search range specified\t*****\n-----\t Please modify search range  -----\n\n";
constexpr const char* end_of_input_text = "End of input";

// The potential error a traced point may carry: the solution's own error
// near the electrode, plus the drift of the explicit tangent steps, which
// land h^2 / (2 rho) off a line of curvature radius rho per step (twice
// that after i steps, times the local field).
double tracer_bound(double solution_error, std::size_t i, double step, double rho, double field) {
  return solution_error + 2.0 * field * double(i) * step * step / (2.0 * rho);
}

class SphereEquipotentialPlot : public solved_sphere::SolvedSphere {};

TEST_F(SphereEquipotentialPlot, sphere_equipotential_lines_follow_the_image_series_potential) {
  // Two lines: 50 per cent asks nothing more; 25 per cent asks for the
  // side, which does not matter with a single electrode.
  const auto run = run_option("3", "2\n50\n25\nn\nn\nn\n");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find(std::string(count_prompt) + "   ? Per cent equipotential for line  1  = " +
                         "   ? Per cent equipotential for line  2  = " +
                         "\t? Search start from live electrode for line 2 ( y/n ) = " + r_range_question +
                         z_range_question + "\n... Tracing equipotential line 1 ....    ..... Done \n\n" +
                         "\n... Tracing equipotential line 2 ....    ..... Done \n\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(read_file(dir / "norvex.eqp_cfg"), "2\n50.0\n25.0\n");

  const auto lines = plot_runs::equipotential_lines(dir / "norvex.eqp", 2);
  const double targets[] = {50.0, 25.0};
  const double step = 0.01;  // a hundredth of the node box's r extent, 1 m
  for (int l = 0; l < 2; ++l) {
    const auto& line = lines[l];
    ASSERT_GT(line.size(), 50u) << "line " << l;
    // The search walks down the axis from the sphere's lowest node and the
    // line leaves the axis outward.
    EXPECT_EQ(line.front().r, 0.0);
    EXPECT_GT(line.front().z, 0.0);
    EXPECT_LT(line.front().z, 1.0);
    EXPECT_GT(line[1].r, 0.0);
    // It ends where it leaves the search window (r 0 .. 1.5, z 0 .. 4.5).
    const Point end = line.back();
    EXPECT_TRUE(end.r >= 1.5 - 1e-5 || end.r < 1e-5 || end.z >= 4.5 - 1e-5 || end.z < 1e-5)
        << end.r << " " << end.z;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const solved_sphere::ExactField f = exact.at(line[i].r, line[i].z);
      const double rho = std::hypot(line[i].r, line[i].z - solved_sphere::centre_height);
      ASSERT_NEAR(f.potential, targets[l], tracer_bound(0.2, i, step, rho, f.magnitude()))
          << "line " << l << " point " << i << " at " << line[i].r << " " << line[i].z;
    }
  }
}

TEST_F(SphereEquipotentialPlot, end_of_input_during_the_dialogue_writes_what_was_done) {
  struct Case {
    const char* answers;
    const char* config;  // norvex.eqp_cfg
  };
  const Case cases[] = {
      {"", "0\n"},                  // before the line count
      {"2\n50\n", "1\n50.0\n"},     // before the second line's percentage
      {"2\n50\n20\n", "1\n50.0\n"}, // before the second line's side
      {"1\n50\nn\n", "1\n50.0\n"},  // during the search range
  };
  for (const Case& c : cases) {
    const auto run = run_option("3", c.answers);
    EXPECT_EQ(run.status, 0) << c.answers << run.err;
    EXPECT_NE(run.out.find(end_of_input_text), std::string::npos) << c.answers << run.out;
    EXPECT_EQ(read_file(dir / "norvex.eqp_cfg"), c.config) << c.answers;
    EXPECT_EQ(read_file(dir / "norvex.eqp"), "") << c.answers;
  }
}

// A circular conductor of radius 0.5 m at 1000 V with its axis at
// (1.6, 1.5) m above the grounded plane y = 0, planar. Its exact field is
// that of a line charge at height sqrt(1.5^2 - 0.5^2) and its image:
// V = 1000 ln(d2 / d1) / acosh(3).
const char* const cylinder_problem = "0 0 0 0.0\n1\n1\n1 1 1000.0\n4 40 1.6 1.5 0.5 0.5 0.0 360.0\n";

double cylinder_potential(double x, double y) {
  const double b = std::sqrt(1.5 * 1.5 - 0.5 * 0.5);
  const double d1 = std::hypot(x - 1.6, y - b), d2 = std::hypot(x - 1.6, y + b);
  return 1000.0 * std::log(d2 / d1) / std::acosh(3.0);
}

// |grad V| of the cylinder's potential, by central differences.
double cylinder_field(double x, double y) {
  const double d = 1e-6;
  return std::hypot(cylinder_potential(x + d, y) - cylinder_potential(x - d, y),
                    cylinder_potential(x, y + d) - cylinder_potential(x, y - d)) / (2.0 * d);
}

TEST(CylinderEquipotentialPlot, invalid_range_lets_the_user_set_it_and_lines_close_round_the_cylinder) {
  const SolvedProblem solved(cylinder_problem, 1);
  // 20 per cent crosses every node's normal outside the node box's window
  // (its lowest point lies at y = 0.25, below 0.5 x the lowest node); the
  // yes/no questions come again and a z range down to the plane is set.
  // 95 per cent then closes round the cylinder (within its 2000 points).
  const auto run = solved.run("3", "2\n20\nn\n95\nn\nn\nn\ny\n0 3\n");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string& out = run.out;
  EXPECT_EQ(occurrences(out, invalid_range_text), 1) << out;
  EXPECT_EQ(occurrences(out, r_range_question), 2) << out;
  EXPECT_EQ(occurrences(out, z_range_question), 2) << out;
  EXPECT_NE(out.find(std::string(invalid_range_text) + r_range_question + z_range_question +
                     "\tEnter zmin   zmax  =  \n... Tracing equipotential line 1 ....    ..... Done \n\n" +
                     "\n... Tracing equipotential line 2 ....    ..... Done \n\n"),
            std::string::npos)
      << out;

  const auto lines = plot_runs::equipotential_lines(solved.dir / "norvex.eqp", 2);
  const double targets[] = {200.0, 950.0};
  const double step = 0.002;  // a five-hundredth of the node box's extent, 1 m
  for (int l = 0; l < 2; ++l) {
    ASSERT_GT(lines[l].size(), 100u);
    for (std::size_t i = 0; i < lines[l].size(); ++i) {
      const Point p = lines[l][i];
      // rho: the radius of the exact equipotential circle is at least 0.54 m.
      ASSERT_NEAR(cylinder_potential(p.r, p.z), targets[l], tracer_bound(2.0, i, step, 0.54, cylinder_field(p.r, p.z)))
          << "line " << l << " point " << i << " at " << p.r << " " << p.z;
    }
  }
  // The lower line starts within the typed range, the closed one ends on its start.
  EXPECT_GE(lines[0].front().z, 0.0);
  EXPECT_LT(lines[0].front().z, 0.5);
  EXPECT_EQ(lines[1].back().r, lines[1].front().r);
  EXPECT_EQ(lines[1].back().z, lines[1].front().z);
  const auto [lo, hi] = std::minmax_element(lines[1].begin(), lines[1].end(),
                                            [](const Point& a, const Point& b) { return a.r < b.r; });
  // The exact circle spans r 1.051 .. 2.149.
  EXPECT_NEAR(lo->r, 1.051, 0.01);
  EXPECT_NEAR(hi->r, 2.149, 0.01);
}

TEST(CylinderEquipotentialPlot, line_over_its_point_limit_ends_the_tracing_and_keeps_what_was_traced) {
  const SolvedProblem solved(cylinder_problem, 1);
  // 80 per cent is a circle of radius 0.734 m: 2306 steps of 2 mm, over the
  // limit of 2000 points. The second line is not traced.
  const auto run = solved.run("3", "2\n80\n95\nn\nn\n");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("\n... Tracing equipotential line 1 ....   "
                         "\n\n** --  No. of points per line exceeds the specified limit ..... \n\n"
                         "\n\n** --  Step size needs to be changed .....  \n\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("equipotential line 2"), std::string::npos) << run.out;
  const auto rows = test_support::read_lines(solved.dir / "norvex.eqp");
  ASSERT_EQ(rows.size(), 2000u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string& row = rows[i];
    const std::vector<double> v = plot_runs::numbers_of(row);
    ASSERT_EQ(v.size(), 4u) << row;
    // rho: the exact circle's radius, 0.734 m.
    ASSERT_NEAR(cylinder_potential(v[0], v[1]), 800.0, tracer_bound(2.0, i, 0.002, 0.73, cylinder_field(v[0], v[1])))
        << row;
    // The untraced line keeps its column, at the origin.
    ASSERT_EQ(v[2], 0.0) << row;
    ASSERT_EQ(v[3], 0.0) << row;
  }
}

TEST(SquareEquipotentialPlot, line_starting_on_a_straight_electrode_closes_round_it) {
  // A square conductor of side 0.8 m about (1.6, 1.5) at 100 V, travelled
  // counterclockwise, and a grounded strip at y = 0.3 below it. No line has
  // started on an arc: the loop is watched about the square's centre.
  const SolvedProblem solved(
      "0 0 0 0.0\n2\n1 1\n"
      "1 4 100.0\n"
      "5 10 1.2 1.1 2.0 1.1\n5 10 2.0 1.1 2.0 1.9\n5 10 2.0 1.9 1.2 1.9\n5 10 1.2 1.9 1.2 1.1\n"
      "0 1 0.0\n1 20 0.3 0.5 2.7\n",
      2);
  const auto run = solved.run("3", "1\n80\nn\nn\n");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("\n... Tracing equipotential line 1 ....    ..... Done \n\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("exceeds"), std::string::npos) << run.out;
  const auto line = plot_runs::equipotential_lines(solved.dir / "norvex.eqp", 1)[0];
  ASSERT_GT(line.size(), 100u);
  EXPECT_EQ(line.back().r, line.front().r);
  EXPECT_EQ(line.back().z, line.front().z);
  // Round the square, outside it.
  double rmin = 1e9, rmax = -1e9, zmin = 1e9, zmax = -1e9;
  for (const Point& p : line) {
    EXPECT_FALSE(p.r > 1.2 && p.r < 2.0 && p.z > 1.1 && p.z < 1.9) << p.r << " " << p.z;
    rmin = std::min(rmin, p.r), rmax = std::max(rmax, p.r), zmin = std::min(zmin, p.z), zmax = std::max(zmax, p.z);
  }
  EXPECT_LT(rmin, 1.2);
  EXPECT_GT(rmax, 2.0);
  EXPECT_LT(zmin, 1.1);
  EXPECT_GT(zmax, 1.9);
}

// Two spheres of radius 0.5 m on the axis, centres at z = 1.5 and 3.5 m,
// at 100 V with phases 0 and 120 degrees (a.c., axisymmetric).
const char* const two_phase_problem =
    "1 1 0 0.0\n2\n1 1\n"
    "0 1 100.0 0.0\n4 30 0.0 1.5 0.5 0.5 -90.0 90.0\n"
    "0 1 100.0 120.0\n4 30 0.0 3.5 0.5 0.5 -90.0 90.0\n";

// Complex potentials at the points, from the typed-in point dialogue.
std::vector<std::pair<double, double>> phasor_potentials(const SolvedProblem& solved, const std::vector<Point>& points) {
  std::string answers;
  for (const Point& p : points) {
    answers += std::to_string(p.r);
    answers += ' ';
    answers += std::to_string(p.z);
    answers += "\ny\n";
  }
  const auto run = solved.run("1", answers + "n\n");
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<std::pair<double, double>> potentials;
  const std::string header = "     Potential\t\t \tEr \t\t\t  Ez \n";
  for (std::size_t at = run.out.find(header); at != std::string::npos; at = run.out.find(header, at + 1)) {
    const std::vector<double> v = plot_runs::numbers_of(run.out.substr(at + header.size(), 200));
    if (v.size() >= 2) potentials.emplace_back(v[0], v[1]);
  }
  EXPECT_EQ(potentials.size(), points.size());
  return potentials;
}

double instantaneous(std::pair<double, double> phasor, double theta) {
  return std::hypot(phasor.first, phasor.second) * std::sin(std::atan2(phasor.second, phasor.first) + theta);
}

TEST(TwoPhaseEquipotentialPlot, equipotentials_at_two_time_angles_follow_the_instantaneous_potentials) {
  const SolvedProblem solved(two_phase_problem, 2);
  // At 90 degrees the spheres stand at 100 V and -50 V: 50 per cent is 25 V,
  // traced from the lower sphere. At 0 degrees they stand at 0 V and
  // 86.6 V: 50 per cent is 43.3 V, traced from the upper sphere.
  struct Angle {
    double degrees;
    double target;
  };
  const Angle angles[] = {{90.0, 25.0}, {0.0, 50.0 * std::sin(120.0 * pi / 180.0)}};
  std::vector<std::vector<Point>> lines;
  for (const Angle& a : angles) {
    std::string answers = "1\n";
    answers += std::to_string(a.degrees);
    answers += "\n50\nn\nn\n";
    const auto run = solved.run("3", answers);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(std::string(count_prompt) + "   ? Time angle for equipotential plotting( in Degrees )  = " +
                           "   ? Per cent equipotential for line  1  = "),
              std::string::npos)
        << run.out;
    const auto line = plot_runs::equipotential_lines(solved.dir / "norvex.eqp", 1)[0];
    ASSERT_GT(line.size(), 20u);
    // Every fifth point is enough to follow the line.
    std::vector<Point> sample;
    for (std::size_t i = 0; i < line.size(); i += 5) sample.push_back(line[i]);
    lines.push_back(sample);
  }
  for (std::size_t l = 0; l < 2; ++l) {
    const auto potentials = phasor_potentials(solved, lines[l]);
    ASSERT_EQ(potentials.size(), lines[l].size());
    double off_other = 0.0;
    for (std::size_t i = 0; i < potentials.size(); ++i) {
      const double theta = angles[l].degrees * pi / 180.0;
      // The drift bound of a line of at most a few hundred steps of 0.01 m.
      EXPECT_NEAR(instantaneous(potentials[i], theta), angles[l].target, 0.02 * 100.0)
          << "line at " << angles[l].degrees << " degrees, point " << 5 * i;
      const Angle& other = angles[1 - l];
      off_other += std::fabs(instantaneous(potentials[i], other.degrees * pi / 180.0) - other.target);
    }
    // At the other time angle the same points are far from that angle's line.
    EXPECT_GT(off_other / double(potentials.size()), 10.0) << "line at " << angles[l].degrees << " degrees";
  }
}

}  // namespace
