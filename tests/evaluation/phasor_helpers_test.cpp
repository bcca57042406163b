// Peak of the rotating field vector, instantaneous values, the time of the
// peak and stepping a point along a direction.
#include <gtest/gtest.h>

#include <cmath>

#include "solver/evaluation/phasor_helpers.h"

namespace {

const double pi = 4.0 * std::atan(1.0);

// Largest |E(theta)| over a finely sampled period, from the definition
// E(theta) = Im(E e^{j theta}).
double sampled_peak(Complex er, Complex ez) {
  double best = 0.0;
  for (int k = 0; k < 200000; ++k) {
    const double t = 2.0 * pi * k / 200000.0;
    const double r = er.re * std::sin(t) + er.im * std::cos(t);
    const double z = ez.re * std::sin(t) + ez.im * std::cos(t);
    best = std::max(best, std::hypot(r, z));
  }
  return best;
}

struct PeakCase {
  Complex er, ez;
  double peak;
};

TEST(PhasorHelpers, field_peak_is_the_semi_major_axis_of_the_field_ellipse) {
  const PeakCase cases[] = {
      {{3, 0}, {4, 0}, 5.0},         // real field: its magnitude
      {{1, 0}, {0, 1}, 1.0},         // circular rotation
      {{1, 0}, {0, 0}, 1.0},
      {{0, -2}, {0, 0}, 2.0},
      {{0, 0}, {0, 0}, 0.0},
  };
  for (const auto& c : cases) EXPECT_NEAR(field_peak(c.er, c.ez), c.peak, 1e-6);
  // An elliptically rotating field with arbitrary phases.
  const Complex er{2.0, -1.0}, ez{0.5, 3.0};
  EXPECT_NEAR(field_peak(er, ez), sampled_peak(er, ez), 1e-5);
}

TEST(PhasorHelpers, phasor_polar_phase_follows_the_axes) {
  EXPECT_DOUBLE_EQ(phasor_polar({3, 4}).magnitude, 5.0);
  EXPECT_NEAR(phasor_polar({3, 4}).phase, std::atan2(4.0, 3.0), 1e-6);
  EXPECT_EQ(phasor_polar({2, 0}).phase, 0.0);
  EXPECT_NEAR(phasor_polar({-2, 0}).phase, pi, 1e-6);
  EXPECT_NEAR(phasor_polar({0, 2}).phase, pi / 2, 1e-6);
  EXPECT_NEAR(phasor_polar({0, -2}).phase, 1.5 * pi, 1e-6);
  EXPECT_NEAR(phasor_polar({1, -1}).phase, 1.75 * pi, 1e-6);
}

TEST(PhasorHelpers, instantaneous_value_is_the_imaginary_part_of_the_rotated_phasor) {
  EXPECT_NEAR(instantaneous_value({2, 0}, pi / 2), 2.0, 1e-6);
  EXPECT_NEAR(instantaneous_value({0, 2}, 0.0), 2.0, 1e-6);
  EXPECT_EQ(instantaneous_value({0, 0}, 1.3), 0.0);
  for (double theta : {0.0, 0.4, 2.0, 4.5}) {
    const Complex a{1.5, -0.7};
    EXPECT_NEAR(instantaneous_value(a, theta), 1.5 * std::sin(theta) - 0.7 * std::cos(theta), 2e-6) << theta;
  }
}

TEST(PhasorHelpers, offset_point_steps_along_the_direction) {
  const PlanePoint up = offset_point(1.0, 1.0, 2.0, pi / 2);
  EXPECT_NEAR(up.x, 1.0, 1e-6);
  EXPECT_DOUBLE_EQ(up.y, 3.0);
  const PlanePoint back = offset_point(0.5, -1.0, 1.0, 0.75 * pi);
  EXPECT_NEAR(back.x, 0.5 - std::sqrt(0.5), 1e-6);
  EXPECT_NEAR(back.y, -1.0 + std::sqrt(0.5), 1e-6);
}

TEST(PhasorHelpers, peak_time_angle_finds_the_first_sampled_peak) {
  // A circular field is at its peak at every instant: the first angle tried.
  EXPECT_EQ(peak_time_angle({1, 0}, {0, 1}), 0.0);
  // A real field peaks where sin(theta) = 1.
  EXPECT_NEAR(peak_time_angle({1, 0}, {0, 0}), pi / 2, 1e-6);
  EXPECT_NEAR(peak_time_angle({3, 0}, {4, 0}), pi / 2, 1e-6);
  // A field leading by 45 degrees peaks at theta = 45 degrees, one lagging
  // by 45 degrees at 135 degrees.
  const double s = static_cast<double>(std::sqrt(0.5));
  EXPECT_NEAR(peak_time_angle({s, s}, {0, 0}), pi / 4, 1e-6);
  EXPECT_NEAR(peak_time_angle({s, -s}, {0, 0}), 0.75 * pi, 1e-6);
  // An elliptic field: the instant at which the sampled magnitude peaks.
  const Complex er{2.0, -1.0}, ez{0.5, 3.0};
  const double t = peak_time_angle(er, ez);
  EXPECT_NEAR(std::hypot(instantaneous_value(er, t), instantaneous_value(ez, t)), field_peak(er, ez), 1e-5);
  // No field, no instant: nothing comes within a zero tolerance.
  EXPECT_EQ(peak_time_angle({0, 0}, {0, 0}), 0.0);
}

}  // namespace
