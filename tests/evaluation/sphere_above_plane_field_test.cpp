// The field of a solved sphere above the grounded plane, evaluated away from
// the axis at typed-in points, against the image-charge series: free points
// beside and below the sphere, a point just off its surface, a point inside
// the conductor, and a point at one of its nodes (the stored node results).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/small_problems.h"
#include "tests/support/test_support.h"

namespace {

using namespace test_support;

const double pi = 4.0 * std::atan(1.0);
constexpr double radius = 1.0, centre = 2.0, voltage = 100.0;

// Charges (over 4 pi eps0) and heights of the image series: the charge a V at
// the centre, and for every charge Q at z its plane image -Q at -z, whose
// Kelvin image in the sphere is Q a / D at centre - a^2 / D, D = centre + z.
struct Images {
  std::vector<double> q, z;
};
Images sphere_images() {
  Images s{{radius * voltage}, {centre}};
  for (int k = 0; k < 40; ++k) {  // ratio about 0.27: far below double precision
    const double d = centre + s.z.back();
    s.q.push_back(s.q.back() * radius / d);
    s.z.push_back(centre - radius * radius / d);
  }
  return s;
}

struct Field {
  double potential = 0.0, er = 0.0, ez = 0.0;
};
// Potential and field at (r, z) from every image and its mirror below the plane.
Field image_field(const Images& s, double r, double z) {
  Field f;
  for (std::size_t k = 0; k < s.q.size(); ++k) {
    for (const double sign : {1.0, -1.0}) {
      const double dz = z - sign * s.z[k];
      const double d = std::sqrt(r * r + dz * dz);
      f.potential += sign * s.q[k] / d;
      f.er += sign * s.q[k] * r / (d * d * d);
      f.ez += sign * s.q[k] * dz / (d * d * d);
    }
  }
  return f;
}

struct Answer {
  double potential = 0, er = 0, ez = 0, stress = 0;
};

// Solves the sphere (60 elements, nodes every 3 degrees from the lowest
// point) and asks the field at the given points in a result run.
std::vector<Answer> typed_in_answers(const std::vector<std::pair<double, double>>& points) {
  ScratchDir dir;
  write_file(dir / "norvex.in", small_problems::sphere_above_plane(60));
  write_file(dir / "fnam.in", "sphere_s1 sphere_s2\n");
  const auto solved = run_program(ferrinl_path(), {"-1"}, dir.path());
  EXPECT_EQ(solved.status, 0) << solved.err;
  std::string input;
  for (const auto& [r, z] : points) {
    char line[100];
    std::snprintf(line, sizeof line, "%.8f %.8f\ny\n", r, z);
    input += line;
  }
  input.back() = 'n';
  const auto run = run_program(ferrinl_path(), {"1"}, dir.path(), input + "\n");
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<Answer> answers;
  for (auto at = run.out.find("\nPot = "); at != std::string::npos; at = run.out.find("\nPot = ", at + 1)) {
    Answer a;
    EXPECT_EQ(std::sscanf(run.out.c_str() + at, "\nPot = %lf  Er = %lf  Ez = %lf\n Value of resultant stress = %lf",
                          &a.potential, &a.er, &a.ez, &a.stress),
              4);
    answers.push_back(a);
  }
  EXPECT_EQ(answers.size(), points.size()) << run.out;
  return answers;
}

TEST(SphereAbovePlaneField, off_axis_points_match_the_image_series) {
  const Images images = sphere_images();
  // Node 15 of the sphere, 45 degrees below its equator.
  const double node_angle = -45.0 * pi / 180.0;
  const double node_r = radius * std::cos(node_angle), node_z = centre + radius * std::sin(node_angle);
  struct Case {
    const char* where;
    double r, z;
    // About four times the discretization error there (60 linear elements:
    // 5e-5 in the potential, 1e-4 in the field).
    double potential_rel, field_rel;
  };
  const Case cases[] = {
      {"beside the sphere", 1.5, 2.0, 2e-4, 5e-4},
      {"between sphere and plane, off the axis", 0.6, 0.6, 2e-4, 5e-4},
      {"1 cm off the surface", 1.01 * node_r, centre + 1.01 * radius * std::sin(node_angle), 2e-4, 5e-4},
      {"at a node of the sphere", node_r, node_z, 1e-5, 5e-4},
  };
  std::vector<std::pair<double, double>> points;
  for (const Case& c : cases) points.emplace_back(c.r, c.z);
  points.emplace_back(0.3, 2.2);  // inside the conductor
  const std::vector<Answer> got = typed_in_answers(points);
  ASSERT_EQ(got.size(), points.size());
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    const Field want = image_field(images, c.r, c.z);
    const double field = std::hypot(want.er, want.ez);
    EXPECT_NEAR(got[k].potential, want.potential, c.potential_rel * want.potential) << c.where;
    EXPECT_NEAR(got[k].er, want.er, c.field_rel * field) << c.where;
    EXPECT_NEAR(got[k].ez, want.ez, c.field_rel * field) << c.where;
    EXPECT_NEAR(got[k].stress, field, c.field_rel * field) << c.where;
  }
  // The interior of the conductor is at its potential and free of field.
  EXPECT_NEAR(got.back().potential, voltage, 2e-4 * voltage);
  EXPECT_NEAR(got.back().stress, 0.0, 0.01);  // V/m, against some 150 V/m at the surface
}

}  // namespace
