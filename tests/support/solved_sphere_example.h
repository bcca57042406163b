// The sphere above the grounded plane, solved once per test in a scratch
// directory, and its exact field by image charges.
//
// Sphere of radius a, centre at height h, potential V: the charge
// q0 = 4 pi eps0 a V at the centre holds the sphere at V alone; its mirror
// image below the plane is cancelled on the sphere by a Kelvin image inside
// it, whose mirror image needs another, and so on. In units of 4 pi eps0, a
// charge Q at height z_k has the plane image -Q at -z_k, whose Kelvin image is
// Q a / D at height h - a^2 / D, D = h + z_k.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace solved_sphere {

constexpr double radius = 1.0;          // m
constexpr double centre_height = 2.0;   // m
constexpr double potential = 100.0;     // V
// The series converges geometrically (ratio about 0.27): 40 images lie far
// below double precision.
constexpr int image_count = 40;

struct ExactField {
  double potential = 0.0;  // V
  double er = 0.0;         // V/m
  double ez = 0.0;         // V/m
  double magnitude() const { return std::hypot(er, ez); }
};

class ImageSeries {
 public:
  ImageSeries() : charge_{radius * potential}, height_{centre_height} {
    for (int k = 0; k < image_count; ++k) {
      const double d = centre_height + height_.back();
      charge_.push_back(charge_.back() * radius / d);
      height_.push_back(centre_height - radius * radius / d);
    }
  }

  // Potential and field at (r, z) off the sphere: every charge on the axis
  // with its negative mirror image below the plane.
  ExactField at(double r, double z) const {
    ExactField f;
    for (std::size_t k = 0; k < charge_.size(); ++k)
      for (const double sign : {1.0, -1.0}) {
        const double q = sign * charge_[k];
        const double dz = z - sign * height_[k];
        const double d = std::hypot(r, dz);
        f.potential += q / d;
        f.er += q * r / (d * d * d);
        f.ez += q * dz / (d * d * d);
      }
    return f;
  }

 private:
  std::vector<double> charge_;  // over 4 pi eps0, V m
  std::vector<double> height_;  // m, on the axis
};

// A directory holding the solved example "examples/sphere_plane" (60
// elements from the lowest to the highest point of the sphere).
class SolvedSphere : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"norvex.in", "fnam.in"})
      std::filesystem::copy_file(test_support::source_dir() / "examples" / "sphere_plane" / name, dir / name);
    const auto solved = test_support::run_program(test_support::ferrinl_path(), {"-1"}, dir.path());
    ASSERT_EQ(solved.status, 0) << solved.err;
  }

  // Runs option `mode` on the stored results with the given answers.
  test_support::ProgramResult run_option(const std::string& mode, const std::string& answers) const {
    return test_support::run_program(test_support::ferrinl_path(), {mode}, dir.path(), answers);
  }

  test_support::ScratchDir dir;
  const ImageSeries exact;
};

// The numbers of one line of a result file.
inline std::vector<double> numbers_of(const std::string& line) {
  std::istringstream in(line);
  std::vector<double> values;
  for (double v; in >> v;) values.push_back(v);
  return values;
}

}  // namespace solved_sphere
