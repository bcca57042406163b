// Run mode 3 end to end: the dialogue on standard input, "norvex.eqp_cfg"
// and "norvex.eqp", and the traced lines against exact potentials.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/support/plot_run_fixtures.h"
#include "tests/support/solved_sphere_example.h"
#include "tests/support/test_support.h"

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

// A traced line stays within this fraction of the conductor potential range
// of its own potential.
constexpr double on_potential_fraction = 1e-4;

// D.c. potentials at the points by the solver's own evaluation (the
// typed-in point dialogue of run mode 1, whose potential has five decimals).
std::vector<double> probed_potentials(const std::filesystem::path& dir, const std::vector<Point>& points) {
  std::string answers;
  for (const Point& p : points) {
    answers += std::to_string(p.r) + ' ' + std::to_string(p.z) + "\ny\n";
  }
  const auto run = test_support::run_program(test_support::ferrinl_path(), {"1"}, dir, answers + "n\n");
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<double> potentials;
  const std::string label = "Pot = ";
  for (std::size_t at = run.out.find(label); at != std::string::npos; at = run.out.find(label, at + 1))
    potentials.push_back(std::stod(run.out.substr(at + label.size(), 40)));
  EXPECT_EQ(potentials.size(), points.size());
  return potentials;
}

// Every n-th point of a line and its last (the points as written, six decimals).
std::vector<Point> every(const std::vector<Point>& line, std::size_t n) {
  std::vector<Point> sample;
  for (std::size_t i = 0; i < line.size(); i += n) sample.push_back(line[i]);
  if (!line.empty() && (line.size() - 1) % n != 0) sample.push_back(line.back());
  return sample;
}

class SphereEquipotentialPlot : public solved_sphere::SolvedSphere {};

TEST_F(SphereEquipotentialPlot, sphere_equipotential_lines_close_on_the_axis_at_the_image_series_potential) {
  // Three lines: 50 and 75 per cent ask nothing more; 25 per cent asks for
  // the side, which does not matter with a single electrode. The default
  // window holds them up to where they close on the axis above the sphere.
  const auto run = run_option("3", "3\n25\nn\n50\n75\nn\nn\n");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string axis_to_axis = " ..... Done: one end on the axis of symmetry, the other on the axis of symmetry \n\n";
  EXPECT_NE(run.out.find(std::string(count_prompt) + "   ? Per cent equipotential for line  1  = " +
                         "\t? Search start from live electrode for line 1 ( y/n ) = " +
                         "   ? Per cent equipotential for line  2  = " + "   ? Per cent equipotential for line  3  = " +
                         r_range_question + z_range_question + "\n... Tracing equipotential line 1 ....   " +
                         axis_to_axis + "\n... Tracing equipotential line 2 ....   " + axis_to_axis +
                         "\n... Tracing equipotential line 3 ....   " + axis_to_axis),
            std::string::npos)
      << run.out;
  EXPECT_EQ(read_file(dir / "norvex.eqp_cfg"), "3\n25.0\n50.0\n75.0\n");
  EXPECT_EQ(read_file(dir / "norvex.eqp_end"), "axis/axis\naxis/axis\naxis/axis\n");

  const auto lines = plot_runs::equipotential_lines(dir / "norvex.eqp", 3);
  const double targets[] = {25.0, 50.0, 75.0};
  // Where the lines cross the axis above the sphere, by the image series.
  const double top[] = {4.955, 3.765, 3.275};
  for (int l = 0; l < 3; ++l) {
    const auto& line = lines[l];
    ASSERT_GT(line.size(), 50u) << "line " << l;
    // From the axis below the sphere, out and round, back to the axis above it.
    EXPECT_EQ(line.front().r, 0.0);
    EXPECT_GT(line.front().z, 0.0);
    EXPECT_LT(line.front().z, 1.0);
    EXPECT_GT(line[1].r, 0.0);
    EXPECT_EQ(line.back().r, 0.0);
    EXPECT_NEAR(line.back().z, top[l], 0.005) << "line " << l;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const solved_sphere::ExactField f = exact.at(line[i].r, line[i].z);
      ASSERT_NEAR(f.potential, targets[l], on_potential_fraction * 100.0)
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

// The planar examples with conductors on both sides of x = 0, traced with
// the default window: every line closed, or ending on the plane or a
// conductor at its own potential, and every point on its potential by the
// solver's own evaluation.
TEST(ExampleEquipotentialPlot, planar_lines_either_side_of_x_0_close_or_end_on_the_plane_at_their_potential) {
  struct Case {
    const char* example;
    double vmin, vmax;  // V, the conductor potential range
    const char* ends;   // norvex.eqp_end
  };
  const Case cases[] = {
      // The floating shield stands at about half the strip's potential: the
      // 50 per cent line runs into it from both sides.
      {"floating_shield", 0.0, 100.0, "closed\nelectrode-2/electrode-2\nclosed\n"},
      // 0 V lies on the plane and on the line x = 0 half way between the
      // wires, which runs up out of any window.
      {"planar_conductors", -100.0, 100.0, "closed\nplane/left-window\nclosed\n"},
  };
  for (const Case& c : cases) {
    test_support::ScratchDir dir;
    for (const char* name : {"norvex.in", "fnam.in"})
      std::filesystem::copy_file(test_support::source_dir() / "examples" / c.example / name, dir / name);
    ASSERT_EQ(test_support::run_program(test_support::ferrinl_path(), {"-1"}, dir.path()).status, 0) << c.example;
    const auto run = test_support::run_program(test_support::ferrinl_path(), {"3"}, dir.path(), "3\n25\nn\n50\n75\nn\nn\n");
    ASSERT_EQ(run.status, 0) << c.example << run.err;
    EXPECT_EQ(occurrences(run.out, " ..... Done: "), 3) << c.example << run.out;
    EXPECT_EQ(read_file(dir / "norvex.eqp_end"), c.ends) << c.example;
    const auto lines = plot_runs::equipotential_lines(dir / "norvex.eqp", 3);
    bool negative_x = false;
    for (int l = 0; l < 3; ++l) {
      ASSERT_GT(lines[l].size(), 20u) << c.example << " line " << l;
      const double target = c.vmin + (c.vmax - c.vmin) * (25.0 + 25.0 * l) / 100.0;
      const std::vector<Point> sample = every(lines[l], 3);
      const std::vector<double> probed = probed_potentials(dir.path(), sample);
      for (std::size_t i = 0; i < probed.size(); ++i) {
        ASSERT_NEAR(probed[i], target, on_potential_fraction * (c.vmax - c.vmin))
            << c.example << " line " << l << " at " << sample[i].r << " " << sample[i].z;
        negative_x = negative_x || sample[i].r < -0.05;
      }
    }
    EXPECT_TRUE(negative_x) << c.example;
  }
}

TEST(ExampleEquipotentialPlot, guide_answers_on_the_coated_conductor_give_closed_rings_round_it) {
  // The guide's a.c. answers: 50 and 99.9 per cent at 90 degrees. Both
  // lines ring the conductor: the 50 per cent one in the air beyond the
  // coating (radius 0.2), the 99.9 per cent one inside the coating.
  test_support::ScratchDir dir;
  for (const char* name : {"norvex.in", "fnam.in"})
    std::filesystem::copy_file(test_support::source_dir() / "examples" / "coated_conductor" / name, dir / name);
  ASSERT_EQ(test_support::run_program(test_support::ferrinl_path(), {"-1"}, dir.path()).status, 0);
  const auto run = test_support::run_program(test_support::ferrinl_path(), {"3"}, dir.path(), "2\n90\n50\n99.9\nn\nn\n");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read_file(dir / "norvex.eqp_end"), "closed\nclosed\n");
  const auto lines = plot_runs::equipotential_lines(dir / "norvex.eqp", 2);
  for (int l = 0; l < 2; ++l) {
    double rmin = 1e9, rmax = -1e9, zmin = 1e9, zmax = -1e9;
    for (const Point& p : lines[l])
      rmin = std::min(rmin, p.r), rmax = std::max(rmax, p.r), zmin = std::min(zmin, p.z), zmax = std::max(zmax, p.z);
    // Round the conductor's axis at (0, 3), outside the conductor (radius
    // 0.1) and, at 50 per cent, outside the coating.
    const double beyond = l == 0 ? 0.2 : 0.1;
    EXPECT_LT(rmin, -beyond) << "line " << l;
    EXPECT_GT(rmax, beyond) << "line " << l;
    EXPECT_LT(zmin, 3.0 - beyond) << "line " << l;
    EXPECT_GT(zmax, 3.0 + beyond) << "line " << l;
    if (l == 1) {
      EXPECT_LT(rmax, 0.2);
    }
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

TEST(CylinderEquipotentialPlot, invalid_range_lets_the_user_set_it_and_lines_close_round_the_cylinder) {
  const SolvedProblem solved(cylinder_problem, 1);
  // A typed window in a band about the cylinder's middle holds no point at
  // 20 per cent along any node's normal; the range values are asked again
  // and a wide window is typed. 20 per cent then rings the cylinder far out
  // and 95 per cent closely, both closed, and a percentage beyond the
  // conductor potentials is asked again first.
  const auto run = solved.run("3", "2\n20\nn\n150\n95\ny\n1.0 2.2\ny\n1.4 1.6\n-12 15\n0 25\n");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string& out = run.out;
  EXPECT_EQ(occurrences(out, "Please type a per cent from 0 to 100"), 1) << out;
  EXPECT_EQ(occurrences(out, "   ? Per cent equipotential for line  2  = "), 2) << out;
  EXPECT_EQ(occurrences(out, invalid_range_text), 1) << out;
  EXPECT_EQ(occurrences(out, r_range_question), 1) << out;
  EXPECT_EQ(occurrences(out, z_range_question), 1) << out;
  const std::string closed = " ..... Done: closed on itself \n\n";
  EXPECT_NE(out.find(std::string(invalid_range_text) + "\tEnter rmin   rmax  =  \tEnter zmin   zmax  =  " +
                     "\n... Tracing equipotential line 1 ....   " + closed +
                     "\n... Tracing equipotential line 2 ....   " + closed),
            std::string::npos)
      << out;
  EXPECT_EQ(read_file(solved.dir / "norvex.eqp_end"), "closed\nclosed\n");

  const auto lines = plot_runs::equipotential_lines(solved.dir / "norvex.eqp", 2);
  const double targets[] = {200.0, 950.0};
  for (int l = 0; l < 2; ++l) {
    ASSERT_GT(lines[l].size(), 50u);
    EXPECT_EQ(lines[l].back().r, lines[l].front().r);
    EXPECT_EQ(lines[l].back().z, lines[l].front().z);
    // On its potential by the solver's own evaluation, every fifth point.
    const std::vector<Point> sample = every(lines[l], 5);
    const std::vector<double> probed = probed_potentials(solved.dir.path(), sample);
    for (std::size_t i = 0; i < probed.size(); ++i)
      ASSERT_NEAR(probed[i], targets[l], on_potential_fraction * 1000.0)
          << "line " << l << " at " << sample[i].r << " " << sample[i].z;
    // And on the exact circle, to the solution's own error.
    for (const Point& p : lines[l])
      ASSERT_NEAR(cylinder_potential(p.r, p.z), targets[l], 0.5) << "line " << l << " at " << p.r << " " << p.z;
  }
  const auto [lo, hi] = std::minmax_element(lines[1].begin(), lines[1].end(),
                                            [](const Point& a, const Point& b) { return a.r < b.r; });
  // The exact circle spans r 1.051 .. 2.149.
  EXPECT_NEAR(lo->r, 1.051, 0.002);
  EXPECT_NEAR(hi->r, 2.149, 0.002);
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
  EXPECT_NE(run.out.find("\n... Tracing equipotential line 1 ....    ..... Done: closed on itself \n\n"),
            std::string::npos)
      << run.out;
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
      // The corrector's bound: 1e-4 of the range, 150 V at 90 degrees and
      // 86.6 V at 0 degrees.
      EXPECT_NEAR(instantaneous(potentials[i], theta), angles[l].target, on_potential_fraction * 150.0 + 1e-6)
          << "line at " << angles[l].degrees << " degrees, point " << 5 * i;
      const Angle& other = angles[1 - l];
      off_other += std::fabs(instantaneous(potentials[i], other.degrees * pi / 180.0) - other.target);
    }
    // At the other time angle the same points are far from that angle's line.
    EXPECT_GT(off_other / double(potentials.size()), 10.0) << "line at " << angles[l].degrees << " degrees";
  }
}

}  // namespace
