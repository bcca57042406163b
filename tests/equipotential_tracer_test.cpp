// The equipotential tracer on the exact field of a line charge above the
// ground plane: its equipotentials are circles, known in closed form.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "solver/plots/find_equipotential_start.h"
#include "solver/plots/plot_equipotentials.h"
#include "solver/plots/trace_equipotential_line.h"
#include "tests/console_redirect.h"
#include "tests/line_charge_field.h"
#include "tests/test_support.h"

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
  const LineTrace trace{start.point, start.direction, step, 2000, 0.5 * pi, true,
                        PlanePoint{double(exact.xc), double(exact.yc)}};
  std::vector<PlanePoint> points;
  ASSERT_EQ(trace_equipotential_line(s.probe, trace, wide_window, points), LineEnd::closed);

  // One turn round the circle, back at the start, which stands twice.
  const double turn = 2.0 * pi * exact.radius / step;
  EXPECT_NEAR(double(points.size()), turn, 0.03 * turn);
  EXPECT_EQ(points.back().x, points.front().x);
  EXPECT_EQ(points.back().y, points.front().y);
  // Each step along the tangent lands h^2 / (2 rho) outside the curve, so
  // after i steps the point lies about i h^2 / (2 rho) off the line; twice
  // that, times the local field, bounds the potential error.
  for (std::size_t i = 0; i < points.size(); ++i) {
    double ex = 0, ey = 0;
    s.field.field(points[i].x, points[i].y, ex, ey);
    const double drift = double(i) * step * step / (2.0 * exact.radius);
    const double bound = 0.05 + 2.0 * std::hypot(ex, ey) * drift;
    ASSERT_LT(std::fabs(s.field.potential(points[i].x, points[i].y) - target), bound) << "point " << i;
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

  // A window whose top cuts the circle: the line runs up to it and stops.
  const SearchWindow cut{0.5, 7.0, 0.2, 3.0};
  std::vector<PlanePoint> points;
  const LineTrace open{start.point, start.direction, step, 2000, 0.5 * pi, true, PlanePoint{3.0, 2.6}};
  ASSERT_EQ(trace_equipotential_line(s.probe, open, cut, points), LineEnd::left_window);
  EXPECT_GT(points.back().y, 3.0);
  EXPECT_LT(points.back().y, 3.0 + step);
  for (std::size_t i = 0; i + 1 < points.size(); ++i) ASSERT_LE(points[i].y, 3.0 + 1e-5);

  points.clear();
  const LineTrace short_limit{start.point, start.direction, step, 100, 0.5 * pi, true, PlanePoint{3.0, 2.6}};
  EXPECT_EQ(trace_equipotential_line(s.probe, short_limit, wide_window, points), LineEnd::too_long);
  EXPECT_EQ(points.size(), 100u);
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
  const LineTrace trace{PlanePoint{4.0, 3.0}, followed_field_direction(at_start, 0.5 * pi), 0.01, 4000, 0.5 * pi,
                        true, PlanePoint{3.0, 3.0}};
  EXPECT_EQ(trace_equipotential_line(spiral, trace, SearchWindow{0.0, 9.0, 0.0, 9.0}, points), LineEnd::not_closed);
  // Stopped after one turn, with the radius changed by the factor
  // e^(-2 pi tan 0.1) = 0.53 (the step turns inward of the circle).
  const double radius = std::hypot(double(points.back().x) - 3.0, double(points.back().y) - 3.0);
  EXPECT_NEAR(radius, std::exp(-2.0 * pi * std::tan(0.1)), 0.05);
}

}  // namespace

namespace {

TEST(EquipotentialDialogue, line_that_does_not_close_asks_for_a_smaller_step_and_is_retraced) {
  // The line charge's potential with its field turned 0.6 rad: every line
  // across it spirals in towards the charge and misses its start, whatever
  // the step.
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
    // One line at 60 per cent, no ranges; after the first failure a factor
    // of 0 is refused, then the user doubles the step (any factor above 0
    // is taken), and the input ends at the second prompt.
    ConsoleRedirect console(dir.path(), "1\n60\nn\nn\n0\n2\n");
    plot_equipotentials(s.model, s.normals, turned);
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
  // The second attempt's points, kept when the input ended: one turn of the
  // spiral, about 2.5 m, in the doubled steps of 4 mm (not the first
  // attempt's 2 mm, which take twice as many).
  const auto rows = read_lines(dir / "norvex.eqp");
  EXPECT_GT(rows.size(), 500u);
  EXPECT_LT(rows.size(), 1200u);
}

}  // namespace
