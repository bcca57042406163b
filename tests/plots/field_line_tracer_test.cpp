// The field-line tracer on the exact field of a line charge above the
// ground plane: its field lines are circles through the charge and its
// image, centred on the plane.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "solver/plots/trace_field_line.h"
#include "solver/plots/write_field_line.h"
#include "tests/support/line_charge_field.h"
#include "tests/support/test_support.h"

namespace {

using test_support::read_lines;
using test_support::ScratchDir;
using test_support::WorkingDir;

struct Row {
  double r = 0, z = 0, e = 0;
};

std::vector<Row> read_rows(const std::filesystem::path& file) {
  std::vector<Row> rows;
  for (const std::string& line : read_lines(file)) {
    Row row;
    EXPECT_EQ(std::sscanf(line.c_str(), "%lf %lf %lf", &row.r, &row.z, &row.e), 3) << line;
    rows.push_back(row);
  }
  return rows;
}

// The trace of a planar problem in the window x 0 .. 9, y 0 .. 9.
FieldLineTrace planar_trace(const std::vector<ConductorOutline>& conductors) {
  FieldLineTrace t;
  t.step = 0.01;
  t.longest_step = 0.1;
  t.tolerance = 1e-5;
  t.window = SearchWindow{0.0, 9.0, 0.0, 9.0};
  t.conductors = conductors;
  return t;
}

// The line charge's electrode as a closed outline of 80 chords.
std::vector<ConductorOutline> electrode_outline(const line_charge::Field& field) {
  const line_charge::Circle c = field.electrode();
  std::vector<ConductorOutline> outline(1);
  const double pi = 4.0 * std::atan(1.0);
  for (int k = 0; k < 80; ++k)
    outline[0].corners.push_back(PlanePoint{c.xc + c.radius * std::cos(2.0 * pi * k / 80.0),
                                            c.yc + c.radius * std::sin(2.0 * pi * k / 80.0)});
  outline[0].encloses = true;
  return outline;
}

TEST(FieldLineTracer, line_charge_field_line_runs_from_the_electrode_to_the_ground_plane_on_its_circle) {
  line_charge::Field field;
  field.conductor_inside = true;
  const FieldProbe probe = [&](double r, double z) { return field.at(r, z); };
  const PlanePoint start{3.8, 1.8};
  const std::vector<ConductorOutline> outline = electrode_outline(field);
  const FieldLine line = trace_field_line(probe, start, planar_trace(outline));
  EXPECT_EQ(line.end0.how, Ending::plane);
  EXPECT_EQ(line.end1.how, Ending::electrode);
  EXPECT_EQ(line.end1.boundary, 0);
  ASSERT_GE(line.n0, 2);
  ASSERT_GE(line.n1, 2);
  ASSERT_EQ(line.points.size(), std::size_t(line.n0 + line.n1));
  const auto& p = line.points;
  EXPECT_EQ(p[0].r, start.x);
  EXPECT_EQ(p[0].z, start.y);

  // The ends lie on the plane and on the electrode's outline (a chord of
  // the circle, at most its sagitta inside).
  const FieldLinePoint ground_end = p[line.n0 - 1];
  EXPECT_EQ(ground_end.z, 0.0);
  const line_charge::Circle electrode = field.electrode();
  const FieldLinePoint live_end = p[line.n0 + line.n1 - 1];
  const double sagitta = electrode.radius * (1.0 - std::cos(4.0 * std::atan(1.0) / 80.0));
  EXPECT_LE(std::hypot(live_end.r - electrode.xc, live_end.z - electrode.yc), electrode.radius + 1e-9);
  EXPECT_GE(std::hypot(live_end.r - electrode.xc, live_end.z - electrode.yc), electrode.radius - sagitta - 1e-9);
  // The end points show the field of the point before them.
  EXPECT_EQ(ground_end.e, p[line.n0 - 2].e);
  EXPECT_EQ(live_end.e, p[line.n0 + line.n1 - 2].e);

  // The circle through the charge (x0, h), its image and the start point:
  // the error control keeps every point on it to about the tolerance per
  // step, with steps far longer than the first where the line is straight.
  const double x0 = field.x0, h = field.h;
  const double xc = (double(start.x) * start.x + double(start.y) * start.y - x0 * x0 - h * h) / (2.0 * (start.x - x0));
  const double rho = std::hypot(start.x - xc, double(start.y));
  for (std::size_t k = 0; k < p.size(); ++k)
    ASSERT_NEAR(std::hypot(p[k].r - xc, double(p[k].z)), rho, 1e-3) << "point " << k;
  const double length = 2.0 * rho * std::asin(std::hypot(live_end.r - ground_end.r, live_end.z) / (2.0 * rho));
  EXPECT_LT(double(p.size()), 0.5 * length / 0.01);

  ScratchDir dir;
  WorkingDir here(dir.path());
  write_field_line(line);
  const std::vector<Row> rows = read_rows(dir / "norvex.fld");
  // A smooth line is written whole: live end first, then back through the
  // start point to the ground end.
  ASSERT_EQ(rows.size(), p.size());
  // (six decimals in the file)
  EXPECT_NEAR(rows.front().r, live_end.r, 1e-6);
  EXPECT_NEAR(rows.front().z, live_end.z, 1e-6);
  EXPECT_NEAR(rows[line.n1].r, start.x, 1e-6);
  EXPECT_NEAR(rows[line.n1].z, start.y, 1e-6);
  EXPECT_NEAR(rows.back().z, ground_end.z, 1e-6);
}

TEST(FieldLineTracer, each_half_ends_on_a_conductor_the_window_or_its_point_limit) {
  // A uniform field along +x; a conductor block from x = 6 to 7 across the
  // line y = 1, and a thin sheet across it at x = 0.2.
  const FieldProbe uniform = [](double r, double z) {
    PointField f;
    f.r = r;
    f.z = z;
    f.potential = Complex{50.0 - r, 0.0};
    f.er1 = Complex{1.0, 0.0};
    f.peak1 = 1.0;
    return f;
  };
  ConductorOutline block;
  block.boundary = 2;
  block.corners = {{6.0, 0.5}, {7.0, 0.5}, {7.0, 1.5}, {6.0, 1.5}};
  block.encloses = true;
  ConductorOutline sheet;
  sheet.boundary = 0;
  sheet.corners = {{0.2, 0.0}, {0.2, 2.0}};
  struct Case {
    const char* what;
    std::vector<ConductorOutline> conductors;
    double longest_step;
    PlanePoint start;
    const char* word;  // against the field / along it
    double live_x, ground_x;
  };
  const Case cases[] = {
      {"to the window's sides", {}, 0.1, {0.5, 1.0}, "left-window/left-window", 0.0, 9.0},
      {"onto the block and the sheet", {block, sheet}, 0.1, {0.5, 1.0}, "electrode-1/electrode-3", 0.2, 6.0},
      {"cut short by the point limit of 2000 points per half", {}, 0.001, {0.5, 1.0}, "left-window/point-limit",
       0.0, 0.5 + 1999 * 0.001},
      {"from inside the block", {block, sheet}, 0.1, {6.5, 1.0}, "inside-conductor-3", 6.5, 6.5},
  };
  for (const Case& c : cases) {
    FieldLineTrace t = planar_trace(c.conductors);
    t.longest_step = c.longest_step;
    t.step = std::min(t.step, c.longest_step);
    const FieldLine line = trace_field_line(uniform, c.start, t);
    EXPECT_EQ(ends_word(LineEnds{line.end1, line.end0}), c.word) << c.what;
    ASSERT_EQ(line.points.size(), std::size_t(line.n0 + line.n1)) << c.what;
    EXPECT_LE(line.n0, field_line_half_point_limit) << c.what;
    EXPECT_LE(line.n1, field_line_half_point_limit) << c.what;
    const FieldLinePoint ground_end = line.points[std::size_t(line.n0 - 1)];
    const FieldLinePoint live_end = line.n1 > 0 ? line.points.back() : line.points.front();
    // The window's edge is passed by at most one step.
    EXPECT_NEAR(ground_end.r, c.ground_x, c.longest_step + 1e-9) << c.what;
    EXPECT_NEAR(live_end.r, c.live_x, c.longest_step + 1e-9) << c.what;
    if (!c.conductors.empty() && line.n1 > 0) {
      EXPECT_DOUBLE_EQ(ground_end.r, c.ground_x) << c.what;  // on the chord itself
      EXPECT_DOUBLE_EQ(live_end.r, c.live_x) << c.what;
    }
    for (const FieldLinePoint& q : line.points) ASSERT_DOUBLE_EQ(q.z, 1.0) << c.what;
  }
}

TEST(FieldLineTracer, start_just_above_the_plane_ends_on_it_at_once) {
  line_charge::Field field;
  field.conductor_inside = true;
  const FieldProbe probe = [&](double r, double z) { return field.at(r, z); };
  const std::vector<ConductorOutline> outline = electrode_outline(field);
  const FieldLine line = trace_field_line(probe, PlanePoint{4.0, 0.0001}, planar_trace(outline));
  EXPECT_EQ(line.end0.how, Ending::plane);
  EXPECT_EQ(line.n0, 2);
  EXPECT_EQ(line.points[1].z, 0.0);
  EXPECT_EQ(line.end1.how, Ending::electrode);
  ASSERT_GT(line.n1, 10);
}

TEST(FieldLineTracer, written_line_is_cut_before_a_sharp_bend_of_either_half) {
  FieldLine line;
  // Half 0 runs down from the start and then turns up and right by 135 degrees;
  // half 1 runs up and then turns down and left by 135 degrees.
  line.points = {{0.0, 1.0, 1.0}, {0.0, 0.9, 2.0}, {0.0, 0.8, 3.0}, {0.1, 0.9, 4.0},
                 {0.0, 1.1, 5.0}, {0.0, 1.2, 6.0}, {-0.1, 1.1, 7.0}, {-0.2, 1.0, 8.0}};
  line.n0 = 4;
  line.n1 = 4;
  ScratchDir dir;
  WorkingDir here(dir.path());
  write_field_line(line);
  EXPECT_EQ(test_support::read_file(dir / "norvex.fld"),
            "0.000000   1.200000   6.000000\n"
            "0.000000   1.100000   5.000000\n"
            "0.000000   1.000000   1.000000\n"
            "0.000000   0.900000   2.000000\n");
}

}  // namespace
