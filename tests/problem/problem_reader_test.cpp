// The problem file "norvex.in": its grammar, the echo "norvex.out", the
// contour table "norvex.con" and the rejection of malformed files.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "solver/base/run_error.h"
#include "tests/support/file_changes.h"
#include "tests/support/problem_reading.h"
#include "tests/support/small_problems.h"
#include "tests/support/test_support.h"

namespace {

using problem_test::contains;
using problem_test::read_problem_text;
using test_support::ScratchDir;

const double pi = 4.0 * std::atan(1.0);

// Sphere of radius 1 at centre height 2, 100 V, d.c., axisymmetric; the
// ground plane is the image plane z = 0 and is not a boundary of the file.
const std::string sphere_above_plane = small_problems::sphere_above_plane(20);

TEST(ProblemReader, sphere_above_plane_has_21_nodes_on_the_circle) {
  const auto r = read_problem_text(sphere_above_plane);
  const ProblemModel& m = r.model;
  ASSERT_EQ(m.last_node, 20);
  EXPECT_EQ(m.last_boundary, 0);
  EXPECT_EQ(m.geometry, Geometry::axisymmetric);
  EXPECT_EQ(m.boundary_node_range[0], 0);
  EXPECT_EQ(m.boundary_node_range[1], 19);
  EXPECT_EQ(m.boundary_node_range[2], 20);
  EXPECT_EQ(m.last_junction[0], -1);
  EXPECT_DOUBLE_EQ(m.known_potential[0].re, 100.0);
  EXPECT_EQ(m.known_potential[0].im, 0.0);
  for (int i = 0; i <= 20; ++i) {
    const double angle = (-90.0 + 9.0 * i) * pi / 180.0;
    EXPECT_NEAR(m.node_r[i], std::cos(angle), 1e-6) << "node " << i;
    EXPECT_NEAR(m.node_z[i], 2.0 + std::sin(angle), 1e-6) << "node " << i;
    EXPECT_NEAR(m.node_param[i], angle, 1e-6) << "node " << i;
    EXPECT_EQ(m.element_type[i], ElementKind::arc);
    EXPECT_EQ(m.element_rc[i], 0.0);
    EXPECT_EQ(m.element_zc[i], 2.0);
  }
  // The contour of one open boundary lists its 21 nodes.
  int rows = 0;
  for (char c : r.contours) rows += c == '\n';
  EXPECT_EQ(rows, 21);
}

// The example with the ground plane given as a conductor on z = 0: that
// boundary would get only zero coefficients, and the run must say why.
TEST(ProblemReader, conductor_on_the_ground_plane_is_rejected) {
  ScratchDir dir;
  test_support::write_file(dir / "norvex.in",
                           "0 1 0 0.0\n2\n1 1\n0 1 100.0\n4 20 0.0 2.0 1.0 1.0 -90.0 90.0\n0 1 0.0\n"
                           "1 30 0.0 0.0 10.0\n");
  const auto run = test_support::run_program(test_support::ferrinl_path(), {"-1"}, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(contains(run.err, "norvex.in, line 7: boundary 2, segment 1: the segment lies in the plane z = 0"))
      << run.err;
  EXPECT_TRUE(contains(run.err, "grounded conductor")) << run.err;
  // The echo shows the reader got as far as the rejected segment.
  const std::string echo = test_support::read_file(dir / "norvex.out");
  EXPECT_TRUE(contains(echo, "Node = 50   r = 9.666667\tz = 0.000000")) << echo;
}

// A complete echo, byte for byte: field type 0, planar, an open conductor of
// a line along r and a line along z.
TEST(ProblemReader, echo_of_a_two_segment_conductor_is_exact) {
  const auto r = read_problem_text("0 2 0 0.5 1 1 0 2 -100.0 1 2 1.0 0.0 1.0 2 1 7.0 1.0 3.0");
  const std::string expected =
      "** Type of Field =  Capacitive  with  real  values\n\n"
      "** System Geometry  =  2 - Dimensional\n\n"
      "** External field intensity = 0.500000\n"
      "** No. of boundaries = 1\n\n"
      "----\t\tContour data for Boundary  1\t\t---- \n\n"
      "## Type of boundary  1 = Known_Potential_Conductor_Boundary\n\n"
      "** Nature of boundary  1 = Non_Closed_Boundary\n"
      "## No. of segments in Boundary  1 = 2\n"
      "** Known Conductor Potential of boundary  1 =  100.000000\n"
      "\n## Type of segment  1 = Straight_Line_parallel_to_r_axis\n"
      "** No. of elements in segment  1 = 2\n\n"
      "## Starting value of z for segment  1 = 1.000000\n"
      "** For segment  1 --  Starting param = 0.000000\tEnding param = 1.000000\n\n"
      "Node = 0   r = 0.000000\tz = 1.000000\tAngle = 0.000000\tParam = 0.000000\n"
      "Node = 1   r = 0.500000\tz = 1.000000\tAngle = 0.000000\tParam = 0.500000\n"
      "Parameter for last node of segment =  1.000000\n"
      "\n## Type of segment  2 = Straight_Line_perpendicular_to_r_axis\n"
      "** No. of elements in segment  2 = 1\n\n"
      "## Starting value of r for segment  2 = 7.000000\n"
      "** For segment  2 --  Starting param = 1.000000\tEnding param = 3.000000\n\n"
      "Node = 2   r = 1.000000\tz = 1.000000\tAngle = 90.000000\tParam = 1.000000\n"
      "Node = 3   r = 1.000000\tz = 3.000000\tAngle = 90.000000\tParam = 3.000000\n"
      "\n----\t\tNo. of elements in Boundary  1 =    3\t\t----\n\n";
  EXPECT_EQ(r.echo, expected);
  EXPECT_DOUBLE_EQ(r.model.known_potential[0].re, -100.0);
  EXPECT_EQ(r.model.last_junction[0], 0);
}

struct FieldTypeCase {
  const char* name;
  const char* header;  // up to the number of boundaries
  int field_type;
  double frequency;
  const char* echo_part;
};

// One floating conductor: an open line from (1, 1) to (3, 1), given by its end points.
const char* const floating_line = "1 3 0 1 5 1 1.0 1.0 3.0 1.0";

TEST(ProblemReader, echo_of_each_field_type) {
  const FieldTypeCase cases[] = {
      {"dc", "0 1 0 0.0 ", 0, 50.0, "** Type of Field =  Capacitive  with  real  values\n\n"
                                      "** System Geometry  =  Axi - Symmetric\n\n"
                                      "** External field intensity = 0.000000\n"
                                      "** No. of boundaries = 1\n\n"},
      {"ac reads no frequency", "1 1 0 0.0 ", 1, 50.0,
       "** Type of Field =  Capacitive  with  complex  values\n\n** System Geometry  =  Axi - Symmetric\n\n"
       "** External field intensity = 0.000000\n** Frequency   =   50.000000 Hz\n\n** No. of boundaries = 1\n\n"},
      {"resistive at 60 Hz", "2 0 0 -1e3 60 ", 2, 60.0,
       "** Type of Field =  Capacitive-Resistive  with  complex  values\n\n"
       "** System Geometry  =  2 - Dimensional\n\n** External field intensity = -1000.000000\n"
       "** Frequency   =   60.000000 Hz\n\n"},
      {"resistive at 0 Hz is the d.c. limit", "2 1 0 0.0 0.0 ", 2, 1e-6, "** D.C. Field **\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = read_problem_text(std::string(c.header) + floating_line);
    EXPECT_EQ(int(r.model.field_type), c.field_type);
    EXPECT_DOUBLE_EQ(r.model.frequency, c.frequency);
    EXPECT_TRUE(contains(r.echo, c.echo_part)) << r.echo;
  }
}

TEST(ProblemReader, ac_potential_has_magnitude_and_phase) {
  const auto r = read_problem_text("1 1 0 0.0 1 1 0 1 100.0 30.0 2 2 1.0 1.0 2.0");
  EXPECT_NEAR(r.model.known_potential[0].re, 100.0 * std::cos(pi / 6.0), 1e-12);
  EXPECT_NEAR(r.model.known_potential[0].im, 50.0, 1e-12);
  EXPECT_TRUE(contains(r.echo, "** Known Conductor Potential of boundary  1 =  86.602540\t50.000000\t\n")) << r.echo;
}

TEST(ProblemReader, dielectric_resistivities_default_to_insulator_unless_read) {
  // A dielectric line from (1, 1) to (3, 1) with permittivities 2 and 4.
  const auto capacitive = read_problem_text("1 1 0 0.0 1 2 0 1 2.0 4.0 1 2 1.0 1.0 3.0");
  const ProblemModel& c = capacitive.model;
  EXPECT_DOUBLE_EQ(c.permittivity_ratio[0], 0.5);
  EXPECT_EQ(c.vol_rho1[0], 1e25);
  EXPECT_EQ(c.vol_rho2[0], 1e25);
  EXPECT_EQ(c.sur_rho[0], 1e25);
  EXPECT_EQ(c.sur_rho[1], 1e25);
  EXPECT_TRUE(contains(capacitive.echo, ".....Permittivity of dielectric 1  =  2.00\n"
                                        ".....Permittivity of dielectric 2  =  4.00\n"));
  EXPECT_FALSE(contains(capacitive.echo, "Surface resistivity"));

  const auto resistive = read_problem_text("2 1 0 0.0 50 1 2 0 1 2.0 4.0 1e12 3e13 1 2 5e14 1.0 1.0 3.0");
  const ProblemModel& m = resistive.model;
  EXPECT_DOUBLE_EQ(m.vol_rho1[0], 1e12);
  EXPECT_DOUBLE_EQ(m.vol_rho2[0], 3e13);
  EXPECT_DOUBLE_EQ(m.sur_rho[0], 5e14);
  EXPECT_DOUBLE_EQ(m.sur_rho[1], 5e14);
  EXPECT_TRUE(contains(resistive.echo, "** Surface resistivity of segment  1 =  5.000e+14 Ohm\n\n")) << resistive.echo;
}

TEST(ProblemReader, positive_run_mode_forces_stored_results) {
  EXPECT_EQ(read_problem_text(sphere_above_plane, -1.0).model.use_stored_results, 0);
  EXPECT_EQ(read_problem_text(sphere_above_plane, 3.0).model.use_stored_results, 1);
  EXPECT_EQ(read_problem_text(sphere_above_plane, 0.0).model.use_stored_results, 0);
}

// An open boundary of 3 elements (nodes 0 to 3) and a closed full circle of
// 5 elements (nodes 4 to 8): 6 rows; the short contour stays at its end.
TEST(ProblemReader, contour_file_pads_shorter_boundaries) {
  const auto r = read_problem_text("0 1 0 0.0 2 1 1 0 1 1.0 1 3 1.0 0.0 3.0 1 1 0.0 4 5 5.0 3.0 1.0 1.0 0.0 360.0");
  const ProblemModel& m = r.model;
  ASSERT_EQ(m.last_node, 8);
  const auto lines = [&] {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t k = 0; k < r.contours.size(); ++k)
      if (r.contours[k] == '\n') {
        out.push_back(r.contours.substr(start, k - start));
        start = k + 1;
      }
    return out;
  }();
  ASSERT_EQ(lines.size(), 6u);
  auto pair = [&](int node) {
    char text[64];
    std::snprintf(text, sizeof text, "%f\t%f\t", double(m.node_r[node]), double(m.node_z[node]));
    return std::string(text);
  };
  const int open_node[6] = {0, 1, 2, 3, 3, 3};
  const int closed_node[6] = {4, 5, 6, 7, 8, 4};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(lines[k], pair(open_node[k]) + pair(closed_node[k])) << "row " << k;
  EXPECT_EQ(lines[0], "0.000000\t1.000000\t6.000000\t3.000000\t");
}

// Valid problems that the malformed cases change. The values are counted
// from 0 over the whole file (file_changes::value; below each base its
// values with their numbers, "/" a line break); the layout is free, so a
// base puts on one line what the cases' messages count as one line.
//
// One open conductor at 5 V, axisymmetric: a line across r (kind 2) of 4
// elements at r = 1 from z = 1 to 3.
//   0 1 0 0.0 1 1 0 1 5.0 / 2 4  1.0 1.0 3.0
//   0 1 2 3   4 5 6 7 8     9 10 11  12  13
const char* const conductor = "0 1 0 0.0 1 1 0 1 5.0\n2 4 1.0 1.0 3.0\n";
// A dielectric interface (boundary 1: a line along r at z = 0.5 from r = 2
// to 3, permittivities 2 and 4) and the conductor (boundary 2).
//   0 1 0 0.0 2 2 1 / 0 1 2.0 4.0 / 1  4  0.5 2.0 3.0 / 0  1  5.0 / 2  4  1.0 1.0 3.0
//   0 1 2 3   4 5 6   7 8 9   10    11 12 13  14  15    16 17 18    19 20 21  22  23
const char* const interface_and_conductor = "0 1 0 0.0 2 2 1\n0 1 2.0 4.0\n1 4 0.5 2.0 3.0\n0 1 5.0\n2 4 1.0 1.0 3.0\n";
// The conductor as a disc at z = 1 from the axis to r = 1 (kind 1) and the
// line up to z = 3 (kind 2) on the next line.
//   0 1 0 0.0 1 1 0 2 5.0 1 2  1.0 0.0 1.0 / 2  3  1.0 1.0 3.0
//   0 1 2 3   4 5 6 7 8   9 10 11  12  13    14 15 16  17  18
const char* const disc_and_line = "0 1 0 0.0 1 1 0 2 5.0 1 2 1.0 0.0 1.0\n2 3 1.0 1.0 3.0\n";
// A sphere of radius 1 centred on the axis at z = 3 (kind 4, from -90 to 90
// degrees).
//   0 1 0 0.0 1 1 0 1 5.0 / 4 4  0.0 3.0 1.0 1.0 -90.0 90.0
//   0 1 2 3   4 5 6 7 8     9 10 11  12  13  14  15    16
const char* const sphere = "0 1 0 0.0 1 1 0 1 5.0\n4 4 0.0 3.0 1.0 1.0 -90.0 90.0\n";
// A closed ring of 4 elements round (2, 3), radius 1, on one line.
//   0 1 0 0.0 1 1 1 1 5.0 4 4  2.0 3.0 1.0 1.0 0.0 360.0
//   0 1 2 3   4 5 6 7 8   9 10 11  12  13  14  15  16
const char* const ring = "0 1 0 0.0 1 1 1 1 5.0 4 4 2.0 3.0 1.0 1.0 0.0 360.0";
// A planar line given by its end points (kind 5), from (0, 1) to (2, 1).
//   0 2 0 0.0 1 1 0 1 5.0 / 5 4  0.0 1.0 2.0 1.0
//   0 1 2 3   4 5 6 7 8     9 10 11  12  13  14
const char* const planar_line = "0 2 0 0.0 1 1 0 1 5.0\n5 4 0.0 1.0 2.0 1.0\n";
// A line up r = 1 from z = 1 to 2 (kind 2), then a quarter arc round (2, 2)
// from 180 down to 90 degrees, starting where the line ends.
//   0 1 0 0.0 1 1 0 2 5.0 / 2 2  1.0 1.0 2.0 / 4  2  2.0 2.0 1.0 1.0 180.0 90.0
//   0 1 2 3   4 5 6 7 8     9 10 11  12  13    14 15 16  17  18  19  20    21
const char* const line_and_arc = "0 1 0 0.0 1 1 0 2 5.0\n2 2 1.0 1.0 2.0\n4 2 2.0 2.0 1.0 1.0 180.0 90.0\n";
// An angled line (kind 3) at 0.0025 rad from r = 0.4, z = 0.999 to
// z = 1.001 (so to r = 1.1999983), then a half arc of radius 0.2 that starts
// where the line ends.
//   0 1 0 0.0 1 1 0 2 5.0 / 3 2  0.4 0.1432394487827 0.999 1.001 / 4  8  1.19999833334 1.201 0.2 0.2 -90.0 90.0
//   0 1 2 3   4 5 6 7 8     9 10 11  12              13    14      15 16 17            18    19  20  21    22
const char* const angled_line_and_arc =
    "0 1 0 0.0 1 1 0 2 5.0\n3 2 0.4 0.1432394487827 0.999 1.001\n4 8 1.19999833334 1.201 0.2 0.2 -90.0 90.0\n";

struct MalformedCase {
  const char* name;
  const char* base;  // a valid problem
  std::vector<file_changes::Change> changes;
  const char* message;  // the part of the message after "Error in "
};

TEST(ProblemReader, malformed_files_are_rejected_with_file_line_and_expectation) {
  using file_changes::end_before_value;
  using file_changes::value;
  // A replacement that starts with line breaks puts the faulty value on a
  // later line: the message counts lines, blank ones too.
  const MalformedCase cases[] = {
      {"empty file", conductor, {end_before_value(0)},
       "norvex.in, line 1: the file ends where field type (0, 1 or 2) was expected"},
      {"field type out of range", conductor, {value(0, "3")},
       "norvex.in, line 1: expected field type (0, 1 or 2), found \"3\""},
      {"word instead of a number", conductor, {value(3, "\nabc")},
       "line 2: expected external field intensity (a number), found \"abc\""},
      {"real where an integer stands", conductor, {value(1, "1.5")}, "line 1: expected geometry"},
      {"not a finite number", conductor, {value(3, "nan")},
       "line 1: expected external field intensity (a number), found \"nan\""},
      {"beyond double precision", conductor, {value(3, "1e309")},
       "line 1: expected external field intensity (a number), found \"1e309\""},
      {"stored-results flag of 2", conductor, {value(2, "2")},
       "norvex.in, line 1: expected stored-results flag (0 solve, 1 use stored results), found \"2\""},
      {"negative stored-results flag", conductor, {value(2, "\n-1")},
       "line 2: expected stored-results flag (0 solve, 1 use stored results), found \"-1\""},
      {"no boundaries", conductor, {value(4, "0")},
       "expected number of boundaries (at least 1, at most 500000), found \"0\""},
      {"boundary type out of range", interface_and_conductor, {value(6, "\n4")},
       "line 2: expected type of boundary 2 (1 known potential, 2 dielectric interface, 3 floating potential)"},
      {"closed flag out of range", conductor, {value(6, "\n2")},
       "line 2: boundary 1: expected closed flag (0 open, 1 closed)"},
      {"no segments", conductor, {value(7, "0")},
       "boundary 1: expected number of segments (at least 1, at most 1000000), found \"0\""},
      {"segment kind out of range", conductor, {value(9, "\n7")},
       "line 3: boundary 1, segment 1: expected segment kind (1 to 5), found \"7\""},
      {"no elements", conductor, {value(10, "0")}, "boundary 1, segment 1: expected number of elements (at least 1"},
      {"element count overflowing the arrays", conductor, {value(10, "2147483647")},
       "boundary 1, segment 1: expected number of elements (at least 1, and at most 1000000 nodes"},
      {"file ends inside a segment", disc_and_line, {end_before_value(17)},
       "line 2: boundary 1, segment 2: the file ends where starting parameter (a number) was expected"},
      {"zero permittivity", interface_and_conductor, {value(10, "0.0")},
       "boundary 1: expected relative permittivity of dielectric 2 greater than 0, found \"0.0\""},
      {"angled line along the r axis", conductor, {value(9, "3"), value(12, "180.0")},
       "boundary 1, segment 1: an angled line (kind 3) cannot run parallel to the r axis"},
      {"zero semi-axis", sphere, {value(13, "0.0")}, "expected semi-axis along r (A) greater than 0"},
      {"node below the ground plane", conductor, {value(12, "\n-1.0")},
       "line 3: boundary 1, segment 1: node 0 lies below the plane z = 0 (z = -1)"},
      {"planar line on y = 0", planar_line, {value(12, "0.0"), value(14, "0.0")},
       "boundary 1, segment 1: the segment lies in the plane y = 0"},
      {"axisymmetric node at negative r", conductor, {value(11, "-0.5")},
       "boundary 1, segment 1: node 0 lies at r = -0.5, but in axisymmetric geometry r is the distance"},
      {"closed boundary of one element", ring, {value(10, "1")},
       "line 1: boundary 1, segment 1: element 0 has no length"},
      {"segment of no length", planar_line, {value(13, "0.0")}, "boundary 1, segment 1: element 0 has no length"},
      {"arc of no sweep after a line", line_and_arc, {value(21, "180.0")},
       "boundary 1, segment 2: element 2 has no length"},
      {"angled element laid flat by the arc after it", angled_line_and_arc, {value(18, "1.2")},
       "boundary 1, segment 2: element 1 of the angled line (kind 3) before this arc lies along the r axis"},
      {"sphere reaching across the axis", sphere, {value(16, "180.0")}, "node 3 lies at r = -0.38"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    test_support::write_file(dir / "norvex.in", c.base);
    const auto valid = test_support::run_program(test_support::ferrinl_path(), {"--check"}, dir.path());
    EXPECT_EQ(valid.status, 0) << "the base is not a valid problem: " << valid.err;
    EXPECT_EQ(valid.err, "") << "the base is not a valid problem";
    test_support::write_file(dir / "norvex.in", file_changes::changed(c.base, c.changes));
    const auto run = test_support::run_program(test_support::ferrinl_path(), {"-1"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(contains(run.err, std::string("Error in ") + "norvex.in")) << run.err;
    EXPECT_TRUE(contains(run.err, c.message)) << run.err;
  }
}

// The echo written before the error shows where the reader stopped.
TEST(ProblemReader, echo_ends_where_the_reader_stopped) {
  ScratchDir dir;
  test_support::write_file(dir / "norvex.in", "0 1 0 0 1 1 0 1 5.0\n9 2");
  EXPECT_THROW(
      {
        test_support::WorkingDir here(dir.path());
        ProblemModel m;
        read_problem(m, -1.0);
      },
      RunError);
  const std::string echo = test_support::read_file(dir / "norvex.out");
  const std::string tail = "## No. of segments in Boundary  1 = 1\n"
                           "** Known Conductor Potential of boundary  1 =  5.000000\n";
  ASSERT_GE(echo.size(), tail.size());
  EXPECT_EQ(echo.substr(echo.size() - tail.size()), tail);
}

TEST(ProblemReader, missing_problem_file_names_it) {
  ScratchDir dir;
  test_support::WorkingDir here(dir.path());
  ProblemModel m;
  try {
    read_problem(m, -1.0);
    FAIL() << "no error";
  } catch (const RunError& e) {
    EXPECT_STREQ(e.what(), "\nCan not open file norvex.in  !\n");
  }
}

}  // namespace
