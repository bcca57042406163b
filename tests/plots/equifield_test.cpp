// Equifield lines (run mode 5) around the solved sphere above the plane:
// every point written lies where the field has the intensity asked for.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/solved_sphere_example.h"

namespace {

using namespace test_support;
using namespace solved_sphere;

constexpr const char* intensity_prompt = "\n   ? Field intensity value  = ";
constexpr const char* boundary_prompt = "   ? Around which boundary =  ";
constexpr const char* tracing_text = "\n... Tracing equifield line  ....   ";
constexpr const char* done_text = " ..... Done \n\n";

struct Piece {
  std::vector<std::vector<double>> points;  // (r, z)
};

// The pieces of "norvex.eqf", separated by empty lines.
std::vector<Piece> read_pieces(const std::filesystem::path& file) {
  std::vector<Piece> pieces(1);
  for (const std::string& line : read_lines(file)) {
    if (line.empty()) {
      pieces.emplace_back();
      continue;
    }
    const std::vector<double> v = numbers_of(line);
    EXPECT_EQ(v.size(), 2u) << line;
    pieces.back().points.push_back(v);
  }
  if (pieces.back().points.empty()) pieces.pop_back();
  return pieces;
}

class Equifield : public SolvedSphere {};

struct IntensityCase {
  double intensity;    // V/m
  std::size_t pieces;  // pieces of the line in the file
};

TEST_F(Equifield, line_points_have_the_requested_intensity) {
  // The sphere's surface stress runs from 177 V/m at the bottom to 116 V/m
  // at the top: 100 V/m lies all around it off the surface; 150 V/m only
  // below, ending where the surface stress crosses it.
  for (const IntensityCase c : {IntensityCase{100.0, 1}, IntensityCase{150.0, 1}}) {
    SCOPED_TRACE(c.intensity);
    const auto run = run_option("5", std::to_string(c.intensity) + "\n1\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, std::string(intensity_prompt) + boundary_prompt + tracing_text + done_text);
    const std::vector<Piece> pieces = read_pieces(dir / "norvex.eqf");
    ASSERT_EQ(pieces.size(), c.pieces);
    std::size_t points = 0;
    for (const Piece& piece : pieces)
      for (const auto& p : piece.points) {
        ++points;
        // The tracer stops within 0.3 % of the target; the solution adds
        // its own small error near the surface.
        EXPECT_NEAR(exact.at(p[0], p[1]).magnitude(), c.intensity, 0.005 * c.intensity)
            << "at (" << p[0] << ", " << p[1] << ")";
        EXPECT_GE(std::hypot(p[0], p[1] - centre_height), radius - 1e-4) << "outside the sphere";
      }
    EXPECT_GT(points, 10u);
    // The intensity and the boundary go beside the line, for the pictures.
    char config[64];
    std::snprintf(config, sizeof config, "%.9g 1\n", c.intensity);
    EXPECT_EQ(read_file(dir / "norvex.eqf_cfg"), config);
  }
}

TEST_F(Equifield, search_reaching_the_ground_plane_keeps_the_last_point_above_it) {
  // Below the sphere the field falls only to 72.4 V/m at the plane: the
  // search for 70 V/m from the lowest node runs into z = 0, keeps its last
  // point above the plane and breaks the line there.
  ASSERT_GT(exact.at(0.0, 0.0).magnitude(), 70.0);
  const auto run = run_option("5", "70\n1\n");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = read_lines(dir / "norvex.eqf");
  ASSERT_GE(lines.size(), 2u);
  const std::vector<double> first = numbers_of(lines[0]);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0], 0.0);
  // The outward step is a quarter of the longest element (pi / 60 m).
  const double step = 4.0 * std::atan(1.0) / 60.0 / 4.0;
  EXPECT_GE(first[1], 0.0);
  EXPECT_LT(first[1], step);
  EXPECT_EQ(lines[1], "") << "the line breaks at the plane";
}

TEST_F(Equifield, boundary_without_the_intensity_is_asked_for_again) {
  // No point of the sphere's surroundings next to it reaches 500 V/m:
  // the boundary is asked for again, and the end of the input ends the
  // option with what it has.
  const auto run = run_option("5", "500\n1\n");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string expected_start = std::string(intensity_prompt) + boundary_prompt + tracing_text;
  EXPECT_EQ(run.out.substr(0, expected_start.size()), expected_start);
  EXPECT_NE(run.out.find(std::string("\n") + boundary_prompt, expected_start.size()), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("End of input"), std::string::npos);
  EXPECT_EQ(read_file(dir / "norvex.eqf"), "");
  EXPECT_EQ(read_file(dir / "norvex.eqf_cfg"), "500 1\n") << "the last attempt, as norvex.eqf";
}

TEST_F(Equifield, bad_answers_are_asked_again) {
  // A boundary that does not exist and an intensity of 0 (everywhere
  // reached, nowhere crossed) are refused.
  const auto run = run_option("5", "0\n120\n2\n0\n1\n");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("must be above 0"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("There is no boundary 2"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("There is no boundary 0"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(done_text), std::string::npos) << run.out;
  EXPECT_FALSE(read_pieces(dir / "norvex.eqf").empty());
}

TEST_F(Equifield, search_outward_is_bounded_where_the_field_never_falls) {
  // A uniform external field of 80 V/m on top of the sphere's own: the
  // field never falls to 60 V/m along the normals that point upwards, so
  // each of those searches ends at the reach of the search with a message.
  // (20 elements keep the many steps of the search short.)
  write_file(dir / "norvex.in", "0 1 0 80.0\n1\n1\n0 1 100.0\n4 20 0.0 2.0 1.0 1.0 -90.0 90.0\n");
  const auto solved = run_program(ferrinl_path(), {"-1"}, dir.path());
  ASSERT_EQ(solved.status, 0) << solved.err;
  const auto run = run_option("5", "60\n1\n");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("The field stays above 60 within"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(done_text), std::string::npos) << "the line below the sphere is found";
}

}  // namespace
