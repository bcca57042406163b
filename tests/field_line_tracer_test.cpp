// The field-line tracer on the exact field of a line charge above the
// ground plane: its field lines are circles through the charge and its
// image, centred on the plane.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "solver/plots/trace_field_line.h"
#include "solver/plots/write_field_line.h"
#include "tests/line_charge_field.h"
#include "tests/test_support.h"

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

TEST(FieldLineTracer, line_charge_field_line_runs_from_the_electrode_to_the_ground_plane_on_its_circle) {
  line_charge::Field field;
  field.conductor_inside = true;
  const FieldProbe probe = [&](double r, double z) { return field.at(r, z); };
  const PlanePoint start{3.8, 1.8};
  const double step = 0.01;
  // The ground plane is no boundary of the problem: no end potential towards it.
  const FieldLineEnds ends{false, 0.0, true, 100.0};
  const FieldLine line = trace_field_line(probe, start, step, ends);
  ASSERT_GE(line.n0, 2);
  ASSERT_GE(line.n1, 2);
  ASSERT_EQ(line.points.size(), std::size_t(line.n0 + line.n1));
  const auto& p = line.points;
  EXPECT_EQ(p[0].r, start.x);
  EXPECT_EQ(p[0].z, start.y);

  const FieldLinePoint ground_end = p[line.n0 - 1];
  EXPECT_GE(ground_end.z, 0.0);
  EXPECT_LT(ground_end.z, step);
  const line_charge::Circle electrode = field.electrode();
  const FieldLinePoint live_end = p[line.n0 + line.n1 - 1];
  EXPECT_NEAR(std::hypot(live_end.r - electrode.xc, live_end.z - electrode.yc), electrode.radius, step);
  // The end points show the field of the point before them.
  EXPECT_EQ(ground_end.e, p[line.n0 - 2].e);
  EXPECT_EQ(live_end.e, p[line.n0 + line.n1 - 2].e);

  // The circle through the charge (x0, h), its image and the start point.
  const double x0 = field.x0, h = field.h;
  const double xc = (double(start.x) * start.x + double(start.y) * start.y - x0 * x0 - h * h) / (2.0 * (start.x - x0));
  const double rho = std::hypot(start.x - xc, double(start.y));
  for (int half = 0; half < 2; ++half) {
    const int first = half == 0 ? 0 : line.n0;
    const int count = half == 0 ? line.n0 : line.n1;
    for (int k = 0; k < count; ++k) {
      const FieldLinePoint& q = p[first + k];
      // Explicit steps drift about k h^2 / (2 rho) off the circle; the end
      // points may lie half a step short (midpoint) or in the conductor.
      const double bound = 2.0 * (k + 1) * step * step / (2.0 * rho) + 1e-4;
      if (k + 1 < count) {
        ASSERT_NEAR(std::hypot(q.r - xc, double(q.z)), rho, bound) << "half " << half << " point " << k;
      }
    }
  }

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

TEST(FieldLineTracer, each_half_ends_at_its_own_end_potential_or_point_limit) {
  // A uniform field along +x that vanishes (a conductor) beyond x_wall.
  struct Uniform {
    double x_wall;
    PointField operator()(double r, double z) const {
      PointField f;
      f.r = r;
      f.z = z;
      f.potential = Complex{double(50.0 - r), 0.0};
      if (r < x_wall) {
        f.er1 = Complex{1.0, 0.0};
        f.peak1 = 1.0;
      }
      return f;
    }
  };
  struct Case {
    const char* what;
    double x_wall;
    FieldLineEnds ends;
    int n0, n1;
  };
  // From x = 0.5 in steps of 0.01: 1997 steps stay in the field, the 1998th
  // enters the conductor, so half 0 holds 1999 points and half 1 may run
  // its full 2000 against the field.
  const Case cases[] = {
      {"half 0 reaches its limit: half 1 is not traced", 1e9, FieldLineEnds{}, 2000, 0},
      {"half 0 ends in a conductor one point short of its limit", 20.475, FieldLineEnds{}, 1999, 2000},
      {"half 1 ends where the potential reaches the live electrode's 49.99 V, at x = 0.01", 20.475,
       FieldLineEnds{false, 0.0, true, 49.99}, 1999, 49},
  };
  for (const Case& c : cases) {
    const FieldLine line = trace_field_line(Uniform{c.x_wall}, PlanePoint{0.5, 1.0}, 0.01, c.ends);
    EXPECT_EQ(line.n0, c.n0) << c.what;
    EXPECT_EQ(line.n1, c.n1) << c.what;
    EXPECT_EQ(line.points.size(), std::size_t(line.n0 + line.n1)) << c.what;
  }
}

TEST(FieldLineTracer, start_at_the_ground_potential_writes_only_the_start_towards_ground) {
  line_charge::Field field;
  field.conductor_inside = true;
  const FieldProbe probe = [&](double r, double z) { return field.at(r, z); };
  // 0.1 mm above the plane the potential is about 0.005 V.
  const PlanePoint start{4.0, 0.0001};
  ASSERT_LT(field.potential(start.x, start.y), 0.005);
  const FieldLine line = trace_field_line(probe, start, 0.01, FieldLineEnds{true, 0.0, true, 100.0});
  EXPECT_EQ(line.n0, 1);
  ASSERT_GT(line.n1, 10);
  const line_charge::Circle electrode = field.electrode();
  const FieldLinePoint live_end = line.points.back();
  EXPECT_NEAR(std::hypot(live_end.r - electrode.xc, live_end.z - electrode.yc), electrode.radius, 0.01);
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
