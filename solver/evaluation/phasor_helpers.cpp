#include "solver/evaluation/phasor_helpers.h"

#include <cmath>

#include "solver/problem/geometric_measures.h"

namespace {

const double pi = 4.0 * std::atan(1.0);

// The field magnitude repeats every half period, so [0, pi] is sampled.
constexpr int peak_search_steps = 1440;  // an eighth of a degree per step
// A sample within this fraction of the peak is taken as the peak instant.
constexpr double peak_relative_tolerance = 2e-6;

}  // namespace

float field_peak(Complex er, Complex ez) {
  const Complex a = complex_div_real(er, 2.0);
  const Complex b = complex_div_real(ez, 2.0);
  const Complex c = complex_mul(b, Complex{0.0f, 1.0f});
  // Radii of the two counter-rotating circular components.
  const float d = complex_abs(complex_sub(a, c));
  const float e = complex_abs(complex_add(a, c));
  return static_cast<float>(double(d) + double(e));
}

Polar phasor_polar(Complex a) {
  Polar p;
  p.magnitude = complex_abs(a);
  p.phase = direction_angle(a.re, a.im, 0.0f, 0.0f);
  return p;
}

float instantaneous_value(Complex a, double theta) {
  const Polar p = phasor_polar(a);
  const float s = static_cast<float>(double(p.phase) + theta);
  return static_cast<float>(double(p.magnitude) * std::sin(double(s)));
}

PlanePoint offset_point(double x0, double y0, double length, double angle) {
  const float dx = static_cast<float>(std::cos(angle) * length);
  const float dy = static_cast<float>(std::sin(angle) * length);
  return PlanePoint{static_cast<float>(x0 + dx), static_cast<float>(y0 + dy)};
}

float peak_time_angle(Complex er, Complex ez) {
  const float peak = field_peak(er, ez);
  const float tolerance = static_cast<float>(double(peak) * peak_relative_tolerance);
  const float increment = static_cast<float>(pi / peak_search_steps);
  for (int i = 0; i <= peak_search_steps; ++i) {
    const float theta = static_cast<float>(double(i) * double(increment));
    const double e1 = instantaneous_value(er, theta);
    const double e2 = instantaneous_value(ez, theta);
    const float squares = static_cast<float>(e1 * e1 + e2 * e2);
    const float magnitude = static_cast<float>(std::sqrt(double(squares)));
    if (std::fabs(double(magnitude) - double(peak)) < double(tolerance)) return theta;
  }
  return 0.0f;
}
