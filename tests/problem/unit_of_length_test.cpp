// Results do not depend on the unit of length: a problem scaled by any
// factor, with its potentials scaled by the same factor, has the same
// fields. Every geometric tolerance is a fraction of the problem's size or
// of the local element, none a length in metres.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "tests/support/test_support.h"

namespace {

using namespace test_support;

struct Scaled {
  int status = -1;
  double highest_stress = 0.0;  // of the system, V/m
  double residual = 1.0;        // of the solution's check
  std::string err;
};

double number_after(const std::string& text, const std::string& label) {
  const auto at = text.rfind(label);
  return at == std::string::npos ? std::nan("") : std::stod(text.substr(at + label.size()));
}

Scaled solve(const std::string& problem, const std::string& names) {
  ScratchDir dir;
  write_file(dir / "norvex.in", problem);
  write_file(dir / "fnam.in", names);
  Scaled s;
  const ProgramResult r = run_program(ferrinl_path(), {"-1"}, dir.path());
  s.status = r.status;
  s.err = r.err;
  if (r.status != 0) return s;
  const std::string report = read_file(dir / "norvex.out");
  s.highest_stress = number_after(report, "Resultant Stress = ");
  s.residual = number_after(report, "Largest residual = ");
  return s;
}

struct Arrangement {
  const char* name;
  std::string (*problem)(double k);
  const char* names;
};

// Sphere of radius k at k * 100 V, centre at height 2k.
std::string sphere(double k) {
  char t[256];
  std::snprintf(t, sizeof t, "0 1 0 0.0\n1\n1\n0 1 %.17g\n4 60 0.0 %.17g %.17g %.17g -90.0 90.0\n", 100.0 * k,
                2.0 * k, k, k);
  return t;
}

// Planar circular conductor (radius 0.5k, axis at (0.6k, 1.5k)) at k * 1000 V.
std::string cylinder(double k) {
  char t[256];
  std::snprintf(t, sizeof t, "0 0 0 0.0\n1\n1\n1 1 %.17g\n4 48 %.17g %.17g %.17g %.17g 0.0 360.0\n", 1000.0 * k,
                0.6 * k, 1.5 * k, 0.5 * k, 0.5 * k);
  return t;
}

// A rod with a rounded end over a post insulator that stands on the plane:
// an interface with a triple point on the rod, in a uniform field.
std::string post(double k) {
  char t[512];
  std::snprintf(t, sizeof t,
                "0 1 0 50.0\n2\n1 2\n0 4 %.17g\n1 10 %.17g 0.0 %.17g\n1 8 %.17g %.17g %.17g\n"
                "4 12 %.17g %.17g %.17g %.17g -90.0 90.0\n1 20 %.17g %.17g 0.0\n0 1 1.0 4.0\n2 30 %.17g 0.0 %.17g\n",
                100.0 * k, 0.3 * k, 0.1 * k, 0.3 * k, 0.1 * k, 0.18 * k, 0.18 * k, 0.32 * k, 0.02 * k, 0.02 * k,
                0.34 * k, 0.18 * k, 0.1 * k, 0.3 * k);
  return t;
}

TEST(UnitOfLength, scaled_problems_with_scaled_potentials_give_the_same_highest_stress) {
  const Arrangement arrangements[] = {
      {"sphere above the plane", sphere, "a b\n"},
      {"planar cylinder above the plane", cylinder, "a b\n"},
      {"post insulator under a rod in a uniform field", post, "r r2 i1 i2\n"},
  };
  for (const Arrangement& a : arrangements) {
    const Scaled unit = solve(a.problem(1.0), a.names);
    ASSERT_EQ(unit.status, 0) << a.name << ": " << unit.err;
    for (const double k : {1e-6, 1e-3, 1e3, 1e4}) {
      SCOPED_TRACE(std::string(a.name) + " scaled by " + std::to_string(k));
      const Scaled s = solve(a.problem(k), a.names);
      ASSERT_EQ(s.status, 0) << s.err;
      EXPECT_NEAR(s.highest_stress, unit.highest_stress, 1e-6 * unit.highest_stress);
      EXPECT_LT(s.residual, 1e-9);
    }
  }
}

// A segment a micrometre long is a segment, not a point, in a problem of
// micrometres.
TEST(UnitOfLength, a_micrometre_segment_has_a_length) {
  const Scaled s = solve(
      "0 1 0 0.0\n1\n1\n0 2 1e-4\n5 4 1e-6 1e-6 1e-6 2e-6\n5 4 1e-6 2e-6 2e-6 2e-6\n", "a b\n");
  EXPECT_EQ(s.status, 0) << s.err;
}

}  // namespace
