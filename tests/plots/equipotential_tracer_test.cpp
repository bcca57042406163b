// The equipotential tracer on the exact field of a line charge above the
// ground plane: its equipotentials are circles, known in closed form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "solver/plots/find_equipotential_start.h"
#include "solver/plots/plot_equipotentials.h"
#include "solver/plots/trace_equipotential_line.h"
#include "solver/plots/write_equipotential_files.h"
#include "tests/plots/console_redirect.h"
#include "tests/support/line_charge_field.h"
#include "tests/support/test_support.h"

namespace {

using test_support::read_file;
using test_support::read_lines;
using test_support::ScratchDir;
using test_support::WorkingDir;

const double pi = 4.0 * std::atan(1.0);

struct ElectrodeCase {
  line_charge::Field field;
  ProblemModel model;
  std::vector<double> normals;
  FieldProbe probe;
  ElectrodeCase() : model(line_charge::electrode_model(field, 40)), normals(line_charge::normal_angles(model)) {
    probe = [this](double r, double z) { return field.at(r, z); };
  }
  StartSearch search(double target, double coarse_step = 0.1) const {
    return StartSearch{0, true, target, double(std::fabs(target) * 0.001), 0.5 * pi, coarse_step};
  }
  // The trace as the option sets it up: every point within 1e-6 of the
  // electrode's 100 V.
  LineTrace trace(const EquipotentialStart& start, double target, double step, PlanePoint centre) const {
    LineTrace t;
    t.start = start.point;
    t.start_direction = start.direction;
    t.step = step;
    t.longest_step = 10.0 * step;
    t.point_limit = 2000;
    t.theta = 0.5 * pi;
    t.target = target;
    t.tolerance = 1e-4;
    t.watch_loop = true;
    t.loop_centre = centre;
    return t;
  }
};

const SearchWindow wide_window{0.5, 7.0, 0.2, 7.0};

TEST(EquipotentialTracer, line_charge_equipotential_closes_on_its_start_at_the_requested_potential) {
  const ElectrodeCase s;
  const double target = 50.0;
  const EquipotentialStart start = find_equipotential_start(s.probe, s.model, s.normals, s.search(target), wide_window);
  ASSERT_TRUE(start.found);
  EXPECT_LT(std::fabs(s.field.potential(start.point.x, start.point.y) - target), 0.05);
  // Node 0 sits at angle 0 of the electrode; its normal points along +x.
  EXPECT_EQ(start.node, 0);
  EXPECT_DOUBLE_EQ(start.point.y, s.model.node_z[0]);
  EXPECT_GT(start.point.x, s.model.node_r[0]);

  const double step = 0.01;
  const line_charge::Circle exact = s.field.equipotential(target);
  const LineTrace trace = s.trace(start, target, step, PlanePoint{exact.xc, exact.yc});
  std::vector<PlanePoint> points;
  const LineEnds ends = trace_equipotential_line(s.probe, trace, wide_window, points);
  ASSERT_EQ(ends.first.how, Ending::closed);
  EXPECT_EQ(ends_word(ends), "closed");

  // One turn round the circle, back at the start, which stands twice. The
  // step grows along the smooth circle: far fewer points than steps of 0.01.
  const double turn = 2.0 * pi * exact.radius / step;
  EXPECT_GT(points.size(), 60u);
  EXPECT_LT(double(points.size()), 0.5 * turn);
  EXPECT_EQ(points.back().x, points.front().x);
  EXPECT_EQ(points.back().y, points.front().y);
  // The corrector holds every point on the potential: no drift however far
  // the line has run, and on the exact circle.
  for (std::size_t i = 0; i < points.size(); ++i) {
    ASSERT_LE(std::fabs(s.field.potential(points[i].x, points[i].y) - target), trace.tolerance) << "point " << i;
    ASSERT_NEAR(std::hypot(points[i].x - exact.xc, points[i].y - exact.yc), exact.radius, 1e-5) << "point " << i;
  }
}

TEST(EquipotentialTracer, start_search_finds_the_crossing_inside_the_window_or_ends_without_one) {
  const ElectrodeCase s;
  struct Case {
    const char* what;
    double target;
    SearchWindow window;
    bool found;
  };
  const line_charge::Circle e = s.field.electrode();
  const SearchWindow tight{double(e.xc - e.radius - 0.05), double(e.xc + e.radius + 0.05), double(e.yc - e.radius - 0.05),
                           double(e.yc + e.radius + 0.05)};
  const Case cases[] = {
      {"a potential reached inside the window", 60.0, wide_window, true},
      {"a negative potential, never reached above the ground plane", -10.0, wide_window, false},
      {"a zero potential, only reached on the plane outside the window", 0.0, wide_window, false},
      {"a zero potential on the plane, inside a window down to it", 0.0, SearchWindow{0.5, 7.0, -0.01, 7.0}, true},
      {"a crossing that lies beyond a tight window", 50.0, tight, false},
      {"a potential above the electrode's, behind every node", 150.0, wide_window, false},
  };
  for (const Case& c : cases) {
    int evaluations = 0;
    const FieldProbe counting = [&](double r, double z) {
      ++evaluations;
      return s.field.at(r, z);
    };
    const EquipotentialStart start =
        find_equipotential_start(counting, s.model, s.normals, s.search(c.target), c.window);
    EXPECT_EQ(start.found, c.found) << c.what;
    if (start.found) {
      EXPECT_TRUE(inside_window(c.window, start.point.x, start.point.y)) << c.what;
      // The tolerance, or for a zero target the crossing pinned to double precision.
      EXPECT_LE(std::fabs(s.field.potential(start.point.x, start.point.y) - c.target), 0.001 * std::fabs(c.target) + 1e-4)
          << c.what << " at " << start.point.x << " " << start.point.y;
    } else {
      // Each node's walk crosses the window once at most: about 70 coarse
      // steps for the wide one, over 40 nodes.
      EXPECT_LT(evaluations, 40 * 120) << c.what;
    }
  }
}

TEST(EquipotentialTracer, line_ends_at_the_window_edge_or_at_its_point_limit) {
  const ElectrodeCase s;
  const EquipotentialStart start = find_equipotential_start(s.probe, s.model, s.normals, s.search(50.0), wide_window);
  ASSERT_TRUE(start.found);
  const double step = 0.01;

  // A window whose top cuts the circle: the line runs up to it both ways
  // from its start and stops just beyond it, the points running from one
  // end to the other.
  const SearchWindow cut{0.5, 7.0, 0.2, 3.0};
  std::vector<PlanePoint> points;
  LineTrace open = s.trace(start, 50.0, step, PlanePoint{3.0, 2.6});
  open.longest_step = step;
  const LineEnds ends = trace_equipotential_line(s.probe, open, cut, points);
  EXPECT_EQ(ends_word(ends), "left-window/left-window");
  for (const PlanePoint end : {points.front(), points.back()}) {
    EXPECT_GT(end.y, 3.0);
    EXPECT_LT(end.y, 3.0 + step);
  }
  EXPECT_LT(points.front().x, 3.0);  // the far end of the part traced back
  EXPECT_GT(points.back().x, 3.0);
  for (std::size_t i = 1; i + 1 < points.size(); ++i) ASSERT_LE(points[i].y, 3.0 + 1e-5);

  // The point limit holds for the whole line and cuts it short.
  points.clear();
  LineTrace short_limit = s.trace(start, 50.0, step, PlanePoint{3.0, 2.6});
  short_limit.point_limit = 100;
  const LineEnds cut_ends = trace_equipotential_line(s.probe, short_limit, wide_window, points);
  EXPECT_EQ(cut_ends.last.how, Ending::point_limit);
  EXPECT_TRUE(cut_short(cut_ends));
  EXPECT_EQ(points.size(), 100u);
}

TEST(EquipotentialTracer, lines_end_on_the_plane_the_axis_and_a_conductor_at_their_potential) {
  // A uniform field E0 = 1 V/m along -z above the plane, V = z: the lines
  // are the horizontals z = V. Where a conductor lies in their way, or the
  // axis (axisymmetric), they end there.
  const FieldProbe uniform = [](double r, double z) {
    PointField f;
    f.r = r;
    f.z = z;
    f.potential = Complex{z, 0.0};
    f.ez1 = Complex{-1.0, 0.0};
    f.peak1 = 1.0;
    return f;
  };
  // A square conductor on the line z = 1 from x = 3 to 4.
  std::vector<ConductorOutline> square(1);
  square[0].boundary = 1;
  square[0].corners = {{3.0, 0.5}, {4.0, 0.5}, {4.0, 1.5}, {3.0, 1.5}};
  square[0].encloses = true;
  struct Case {
    const char* what;
    double target;
    bool axisymmetric;
    std::vector<ConductorOutline> conductors;
    const char* word;
    PlanePoint first_end, last_end;
  };
  const Case cases[] = {
      {"planar, to the window's sides", 1.0, false, {}, "left-window/left-window", {-5.0, 1.0}, {5.0, 1.0}},
      {"axisymmetric, to the axis and the window", 1.0, true, {}, "axis/left-window", {0.0, 1.0}, {5.0, 1.0}},
      {"planar, into a conductor", 1.0, false, square, "left-window/electrode-2", {-5.0, 1.0}, {3.0, 1.0}},
      // The zero line is the plane itself: the start, corrected onto it, ends it both ways at once.
      {"planar, the zero line on the plane", 0.0, false, {}, "plane/plane", {1.0, 0.0}, {1.0, 0.0}},
  };
  const SearchWindow window{-5.0, 5.0, 0.0, 5.0};
  for (const Case& c : cases) {
    LineTrace t;
    t.start = PlanePoint{1.0, c.target + 0.01};  // off the line: corrected at once
    t.start_direction = 1.5 * pi;            // the field points down: the line runs along +x first
    t.step = 0.05;
    t.longest_step = 0.2;
    t.point_limit = 2000;
    t.theta = 0.5 * pi;
    t.target = c.target;
    t.tolerance = 1e-6;
    t.axisymmetric = c.axisymmetric;
    t.conductors = c.conductors;
    std::vector<PlanePoint> points;
    const LineEnds ends = trace_equipotential_line(uniform, t, window, points);
    EXPECT_EQ(ends_word(ends), c.word) << c.what;
    ASSERT_FALSE(points.empty()) << c.what;
    for (const PlanePoint p : points) ASSERT_NEAR(p.y, c.target, 1e-6) << c.what << " at " << p.x;
    // The ends, to within the smallest step (a conductor is approached in ever shorter steps).
    EXPECT_NEAR(points.front().x, c.first_end.x, 0.21) << c.what;
    EXPECT_NEAR(points.back().x, c.last_end.x, 0.21) << c.what;
    if (!c.conductors.empty()) {
      EXPECT_NEAR(points.back().x, 3.0, 4.0 * 0.05 / 1024.0) << c.what;
    }
  }
}

TEST(EquipotentialTracer, spiral_that_misses_its_start_after_a_turn_is_not_closed) {
  // A field turned 0.1 rad off the radial direction about (3, 3): stepping
  // across it runs on a logarithmic spiral that widens by e^(2 pi tan 0.1)
  // per turn and never meets its start.
  const FieldProbe spiral = [](double r, double z) {
    const double phi = std::atan2(double(z) - 3.0, double(r) - 3.0) + 0.1;
    PointField f;
    f.r = r;
    f.z = z;
    f.er1 = Complex{double(std::cos(phi)), 0.0};
    f.ez1 = Complex{double(std::sin(phi)), 0.0};
    f.peak1 = 1.0;
    return f;
  };
  const PointField at_start = spiral(4.0, 3.0);
  std::vector<PlanePoint> points;
  // The potential stands at the line's 0 V everywhere: the corrector has
  // nothing to correct and the line follows the turned field.
  LineTrace trace;
  trace.start = PlanePoint{4.0, 3.0};
  trace.start_direction = followed_field_direction(at_start, 0.5 * pi);
  trace.step = 0.01;
  trace.longest_step = 0.01;
  trace.point_limit = 4000;
  trace.theta = 0.5 * pi;
  trace.tolerance = 1e-6;
  trace.watch_loop = true;
  trace.loop_centre = PlanePoint{3.0, 3.0};
  const LineEnds ends = trace_equipotential_line(spiral, trace, SearchWindow{0.0, 9.0, 0.0, 9.0}, points);
  EXPECT_EQ(ends.last.how, Ending::not_closed);
  EXPECT_EQ(ends_word(ends), "not-closed");
  // Stopped after a turn and a quarter, with the radius changed by the
  // factor e^(-2.5 pi tan 0.1) = 0.45 (the step turns inward of the circle).
  const double radius = std::hypot(double(points.back().x) - 3.0, double(points.back().y) - 3.0);
  EXPECT_NEAR(radius, std::exp(-2.5 * pi * std::tan(0.1)), 0.05);
}

TEST(EquipotentialFiles, lines_side_by_side_pad_with_their_last_point_and_an_untraced_line_stays_at_the_origin) {
  const ScratchDir dir;
  const WorkingDir here(dir.path());
  const std::vector<std::vector<PlanePoint>> points = {{{1.0, 2.0}, {1.5, 2.5}, {2.0, 3.0}}, {{-1.0, 0.5}}, {}};
  write_equipotential_table(points);
  EXPECT_EQ(read_file(dir / "norvex.eqp"),
            "1.000000  2.000000  -1.000000  0.500000  0.000000  0.000000  \n"
            "1.500000  2.500000  -1.000000  0.500000  0.000000  0.000000  \n"
            "2.000000  3.000000  -1.000000  0.500000  0.000000  0.000000  \n");
  const LineEnds ends[] = {LineEnds{LineEnding{Ending::axis}, LineEnding{Ending::electrode, 1}},
                           LineEnds{LineEnding{Ending::closed}, LineEnding{Ending::closed}}, LineEnds{}};
  write_ending_file("norvex.eqp_end", ends);
  EXPECT_EQ(read_file(dir / "norvex.eqp_end"), "axis/electrode-2\nclosed\nuntraced\n");
}

}  // namespace

namespace {

TEST(EquipotentialDialogue, line_that_does_not_close_asks_for_a_smaller_step_and_is_retraced) {
  // A potential of 60 V everywhere (the line's own, so the start is the
  // electrode's first node and the corrector has nothing to do) and a field
  // turned 0.1 rad off the radial direction about the electrode's centre:
  // the line runs out on a spiral and misses its start, whatever the step.
  const ElectrodeCase s;
  const line_charge::Circle e = s.field.electrode();
  const FieldProbe spiral = [&](double r, double z) {
    const double phi = std::atan2(z - e.yc, r - e.xc) - 0.1;
    PointField f;
    f.r = r;
    f.z = z;
    f.potential = Complex{60.0, 0.0};
    f.er1 = Complex{std::cos(phi), 0.0};
    f.ez1 = Complex{std::sin(phi), 0.0};
    f.peak1 = 1.0;
    return f;
  };
  const ScratchDir dir;
  const WorkingDir here(dir.path());
  std::string out;
  {
    // One line at 60 per cent, no ranges; after the first failure a factor
    // of 0 is refused, then the user doubles the step (any factor above 0
    // is taken), and the input ends at the second prompt.
    ConsoleRedirect console(dir.path(), "1\n60\nn\nn\n0\n2\n");
    plot_equipotentials(s.model, s.normals, spiral);
    out = console.output();
  }
  const std::string reduce = "** --  Step size needs to be reduced .....  \n\n";
  EXPECT_NE(out.find("\n... Tracing equipotential line 1 ....   " + reduce +
                     "       ? Step Size Reduction factor(< 1.00) =  \n  Please type a factor above 0.\n" +
                     "       ? Step Size Reduction factor(< 1.00) =  \n... Retracing equipotential line 1 ....   " +
                     reduce + "       ? Step Size Reduction factor(< 2.00) =  "),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("End of input"), std::string::npos) << out;
  EXPECT_EQ(read_file(dir / "norvex.eqp_cfg"), "1\n60.0\n");
  EXPECT_EQ(read_file(dir / "norvex.eqp_end"), "not-closed\n");
  // The second attempt's points, kept when the input ended: a turn and a
  // quarter of the spiral, out from the electrode's first node.
  const auto rows = read_lines(dir / "norvex.eqp");
  ASSERT_GT(rows.size(), 50u);
  double x = 0, y = 0;
  ASSERT_EQ(std::sscanf(rows.front().c_str(), "%lf %lf", &x, &y), 2);
  EXPECT_NEAR(x, s.model.node_r[0], 1e-6);
  EXPECT_NEAR(y, s.model.node_z[0], 1e-6);
  ASSERT_EQ(std::sscanf(rows.back().c_str(), "%lf %lf", &x, &y), 2);
  // (e^(2.5 pi tan 0.1) = 2.2 for a fine step; the tangent steps widen it further)
  EXPECT_GT(std::hypot(x - e.xc, y - e.yc), 2.0 * e.radius);
}

TEST(EquipotentialDialogue, field_that_does_not_match_its_potential_cuts_the_line_short_and_says_so) {
  // The line charge's potential with its field turned 0.6 rad: the
  // corrector, stepping along that field, cannot bring a tangent step back
  // onto the potential within half a step, at any step.
  const ElectrodeCase s;
  const FieldProbe turned = [&](double r, double z) {
    PointField f = s.field.at(r, z);
    const double c = std::cos(0.6), si = std::sin(0.6);
    const double er = f.er1.re, ez = f.ez1.re;
    f.er1 = Complex{double(c * er - si * ez), 0.0};
    f.ez1 = Complex{double(si * er + c * ez), 0.0};
    return f;
  };
  const ScratchDir dir;
  const WorkingDir here(dir.path());
  std::string out;
  {
    ConsoleRedirect console(dir.path(), "1\n60\nn\nn\n");
    plot_equipotentials(s.model, s.normals, turned);
    out = console.output();
  }
  EXPECT_NE(out.find("\n... Tracing equipotential line 1 ....    ..... Cut short: "), std::string::npos) << out;
  EXPECT_EQ(out.find("Done"), std::string::npos) << out;
  EXPECT_EQ(read_file(dir / "norvex.eqp_end"), "step-limit/step-limit\n");
}

}  // namespace
