// Run mode 6 end to end: the start point typed on standard input, the line
// in "norvex.fld", against the exact field of the sphere above the plane.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/plot_run_fixtures.h"
#include "tests/support/solved_sphere_example.h"
#include "tests/support/test_support.h"

namespace {

using plot_runs::occurrences;

const double pi = 4.0 * std::atan(1.0);

constexpr const char* start_prompt = "\n  Enter starting point co-ordinates ( rst  zst )  =   ";

struct Row {
  double r = 0, z = 0, e = 0;
};

std::vector<Row> field_line_rows(const std::filesystem::path& file) {
  std::vector<Row> rows;
  for (const std::string& line : test_support::read_lines(file)) {
    const std::vector<double> v = plot_runs::numbers_of(line);
    EXPECT_EQ(v.size(), 3u) << line;
    if (v.size() == 3) rows.push_back(Row{v[0], v[1], v[2]});
  }
  return rows;
}

class SphereFieldLinePlot : public solved_sphere::SolvedSphere {};

TEST_F(SphereFieldLinePlot, field_line_near_the_sphere_runs_from_the_sphere_to_the_ground_plane) {
  const auto run = run_option("6", "1.1 2.0\n");
  ASSERT_EQ(run.status, 0) << run.err;
  // The plane z = 0 is no boundary of the problem, but the grounded
  // conductor all the same: the line ends on it.
  EXPECT_NE(run.out.find(start_prompt), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\n... Tracing field line  ....    ..... Done: against the field it ends on electrode 1, "
                         "along the field on the ground plane \n\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(test_support::read_file(dir / "norvex.fld_end"), "electrode-1/plane\n");

  const std::vector<Row> rows = field_line_rows(dir / "norvex.fld");
  // The adaptive step: far fewer points than the 1.5 m or so of line in
  // first steps of 0.01 m.
  ASSERT_GT(rows.size(), 20u);
  EXPECT_LT(rows.size(), 100u);
  const auto distance_from_sphere = [](const Row& p) {
    return std::hypot(p.r, p.z - solved_sphere::centre_height) - solved_sphere::radius;
  };
  // Live end first: on the sphere's outline (its chords lie at most 0.34 mm
  // inside the sphere); ground end last: on the plane.
  EXPECT_NEAR(distance_from_sphere(rows.front()), 0.0, 3.5e-4);
  EXPECT_EQ(rows.back().z, 0.0);
  // The typed point is on the line.
  bool start_seen = false;
  for (const Row& p : rows) start_seen = start_seen || (std::fabs(p.r - 1.1) < 1e-6 && std::fabs(p.z - 2.0) < 1e-6);
  EXPECT_TRUE(start_seen);

  // Every step runs along the exact field (away from the sphere, towards
  // the plane), and the field strength written is the exact one. The ends
  // are left out: they are midpoints or copy their neighbour's strength.
  for (std::size_t k = 1; k + 2 < rows.size(); ++k) {
    const Row& a = rows[k];
    const Row& b = rows[k + 1];
    const solved_sphere::ExactField f = exact.at(0.5 * (a.r + b.r), 0.5 * (a.z + b.z));
    const double cosine = ((b.r - a.r) * f.er + (b.z - a.z) * f.ez) / (std::hypot(b.r - a.r, b.z - a.z) * f.magnitude());
    ASSERT_GT(cosine, std::cos(3.0 * pi / 180.0)) << "step " << k << " at " << a.r << " " << a.z;
    const double e = exact.at(b.r, b.z).magnitude();
    ASSERT_NEAR(b.e, e, 0.02 * e) << "point " << k + 1 << " at " << b.r << " " << b.z;
  }
}

TEST_F(SphereFieldLinePlot, end_of_input_before_the_start_point_writes_an_empty_line) {
  test_support::write_file(dir / "norvex.fld", "0.0   0.0   0.0\n");
  const auto run = run_option("6", "");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("End of input"), std::string::npos) << run.out;
  EXPECT_EQ(test_support::read_file(dir / "norvex.fld"), "");
  EXPECT_EQ(test_support::read_file(dir / "norvex.fld_end"), "untraced\n");
}

TEST_F(SphereFieldLinePlot, field_line_started_inside_the_sphere_ends_at_once_and_says_so) {
  const auto run = run_option("6", "0.3 2.2\n");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("The start point lies inside conductor 1: no field line runs through it"), std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("Done"), std::string::npos) << run.out;
  EXPECT_EQ(test_support::read_lines(dir / "norvex.fld").size(), 1u);
  EXPECT_EQ(test_support::read_file(dir / "norvex.fld_end"), "inside-conductor-1\n");
}

TEST_F(SphereFieldLinePlot, lines_along_the_axis_and_from_far_out_end_on_the_sphere_with_its_surface_field) {
  struct Case {
    const char* start;
    const char* ends;
    double live_r, live_z;  // where the line meets the sphere
  };
  const Case cases[] = {
      // Up the axis from below: through the outline's first node.
      {"0 0.5\n", "electrode-1/plane", 0.0, 1.0},
      // Down the axis from above: through its last node, the other way up to the window's top.
      {"0 4\n", "electrode-1/left-window", 0.0, 3.0},
      // From the window's far corner in to the sphere's upper side.
      {"6.9 8.9\n", "electrode-1/left-window", -1.0, -1.0},
  };
  for (const Case& c : cases) {
    const auto run = run_option("6", c.start);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(test_support::read_file(dir / "norvex.fld_end"), std::string(c.ends) + "\n") << c.start;
    const std::vector<Row> rows = field_line_rows(dir / "norvex.fld");
    ASSERT_GT(rows.size(), 5u) << c.start;
    EXPECT_LT(rows.size(), 200u) << c.start;
    const Row& live = rows.front();
    if (c.live_r >= 0.0) {
      EXPECT_EQ(live.r, c.live_r) << c.start;
      EXPECT_NEAR(live.z, c.live_z, 1e-6) << c.start;
    }
    // On the outline, at most the chords' sagitta (0.34 mm for 3 degrees) inside the sphere.
    const double from_centre = std::hypot(live.r, live.z - solved_sphere::centre_height);
    EXPECT_LE(from_centre, solved_sphere::radius + 1e-6) << c.start;
    EXPECT_GE(from_centre, solved_sphere::radius - 3.5e-4) << c.start;
    // It shows the stress just outside, not the vanishing field of the metal.
    EXPECT_NEAR(live.e, exact.at(live.r * 1.01, 2.0 + (live.z - 2.0) * 1.01).magnitude(), 0.05 * live.e) << c.start;
  }
}

TEST_F(SphereFieldLinePlot, start_point_outside_the_problem_or_the_window_is_asked_again) {
  struct Case {
    const char* start;
    const char* told;
  };
  const Case cases[] = {
      {"0.5 -0.1\n", "Please type a point above the ground plane (z 0 or more)."},
      {"-0.5 1\n", "Please type a point right of the axis (r 0 or more)."},
      {"1.5 20\n", "Please type a point inside the window of the lines, r 0 to 7, z 0 to 9."},
  };
  for (const Case& c : cases) {
    const auto run = run_option("6", std::string(c.start) + "1.1 2.0\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(occurrences(run.out, start_prompt), 2) << c.start << run.out;
    EXPECT_NE(run.out.find(c.told), std::string::npos) << c.start << run.out;
    EXPECT_EQ(test_support::read_file(dir / "norvex.fld_end"), "electrode-1/plane\n") << c.start;
  }
}

// Field lines through a point between the conductors of the planar
// examples run from one electrode to the other, each end on its outline.
TEST(ExampleFieldLinePlot, field_line_between_the_conductors_reaches_both_electrodes) {
  struct Case {
    const char* example;
    const char* start;
    const char* ends;  // against the field / along it
  };
  const Case cases[] = {
      // Between the wires at +100 V and -100 V, above them.
      {"planar_conductors", "0 1.5\n", "electrode-1/electrode-2"},
      // Beside the coated conductor (a.c., the real parts): from the
      // conductor through the coating and the air to the plane.
      {"coated_conductor", "0.3 3.0\n", "electrode-1/plane"},
  };
  for (const Case& c : cases) {
    test_support::ScratchDir dir;
    for (const char* name : {"norvex.in", "fnam.in"})
      std::filesystem::copy_file(test_support::source_dir() / "examples" / c.example / name, dir / name);
    ASSERT_EQ(test_support::run_program(test_support::ferrinl_path(), {"-1"}, dir.path()).status, 0) << c.example;
    const auto run = test_support::run_program(test_support::ferrinl_path(), {"6"}, dir.path(), c.start);
    ASSERT_EQ(run.status, 0) << c.example << run.err;
    EXPECT_NE(run.out.find(" ..... Done: against the field it ends on electrode 1"), std::string::npos)
        << c.example << run.out;
    EXPECT_EQ(test_support::read_file(dir / "norvex.fld_end"), std::string(c.ends) + "\n") << c.example;
    const std::vector<Row> rows = field_line_rows(dir / "norvex.fld");
    ASSERT_GT(rows.size(), 10u) << c.example;
    // The live end on electrode 1 (a circle of radius 0.05 about (-0.5, 1),
    // or of 0.1 about (0, 3)), the other on electrode 2 or the plane.
    const bool wires = std::string(c.example) == "planar_conductors";
    const double xc = wires ? -0.5 : 0.0, yc = wires ? 1.0 : 3.0, radius = wires ? 0.05 : 0.1;
    EXPECT_NEAR(std::hypot(rows.front().r - xc, rows.front().z - yc), radius, 1e-3) << c.example;
    if (wires) {
      EXPECT_NEAR(std::hypot(rows.back().r - 0.5, rows.back().z - 1.0), 0.05, 1e-3);
    } else {
      EXPECT_EQ(rows.back().z, 0.0);
    }
  }
}

TEST(GroundedStripFieldLinePlot, field_line_ends_on_the_grounded_electrode_at_its_potential) {
  // A square conductor at 100 V about (1.6, 1.5) and a grounded strip at
  // y = 0.3 below it (planar): a line from under the square ends on the
  // strip, not on the plane y = 0 beneath it.
  const plot_runs::SolvedProblem solved(
      "0 0 0 0.0\n2\n1 1\n"
      "1 4 100.0\n"
      "5 10 1.2 1.1 2.0 1.1\n5 10 2.0 1.1 2.0 1.9\n5 10 2.0 1.9 1.2 1.9\n5 10 1.2 1.9 1.2 1.1\n"
      "0 1 0.0\n1 20 0.3 0.5 2.7\n",
      2);
  const auto run = solved.run("6", "1.6 0.7\n");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(test_support::read_file(solved.dir / "norvex.fld_end"), "electrode-1/electrode-2\n");
  const std::vector<Row> rows = field_line_rows(solved.dir / "norvex.fld");
  ASSERT_GT(rows.size(), 10u);
  // On the square's lower side and on the strip.
  EXPECT_NEAR(rows.front().z, 1.1, 1e-9);
  EXPECT_NEAR(rows.back().z, 0.3, 1e-9);
  EXPECT_NEAR(rows.back().r, 1.6, 0.05);
}

}  // namespace
