#include "solver/evaluation/phasor_helpers.h"

#include <cmath>

#include "solver/base/physical_constants.h"
#include "solver/problem/geometric_measures.h"

namespace {


// The field magnitude repeats every half period, so [0, pi] is sampled.
constexpr int peak_search_steps = 1440;  // an eighth of a degree per step
// A sample within this fraction of the peak is taken as the peak instant.
constexpr double peak_relative_tolerance = 2e-6;

}  // namespace

double field_peak(Complex er, Complex ez) {
  const Complex a = complex_div_real(er, 2.0);
  const Complex b = complex_div_real(ez, 2.0);
  const Complex c = complex_mul(b, Complex{0.0, 1.0});
  // Radii of the two counter-rotating circular components.
  const double d = complex_abs(complex_sub(a, c));
  const double e = complex_abs(complex_add(a, c));
  return static_cast<double>(double(d) + double(e));
}

Polar phasor_polar(Complex a) {
  Polar p;
  p.magnitude = complex_abs(a);
  p.phase = direction_angle(a.re, a.im, 0.0, 0.0);
  return p;
}

double instantaneous_value(Complex a, double theta) {
  const Polar p = phasor_polar(a);
  const double s = static_cast<double>(double(p.phase) + theta);
  return static_cast<double>(double(p.magnitude) * std::sin(double(s)));
}

PlanePoint offset_point(double x0, double y0, double length, double angle) {
  const double dx = static_cast<double>(std::cos(angle) * length);
  const double dy = static_cast<double>(std::sin(angle) * length);
  return PlanePoint{static_cast<double>(x0 + dx), static_cast<double>(y0 + dy)};
}

double peak_time_angle(Complex er, Complex ez) {
  const double peak = field_peak(er, ez);
  const double tolerance = static_cast<double>(double(peak) * peak_relative_tolerance);
  const double increment = static_cast<double>(pi / peak_search_steps);
  for (int i = 0; i <= peak_search_steps; ++i) {
    const double theta = static_cast<double>(double(i) * double(increment));
    const double e1 = instantaneous_value(er, theta);
    const double e2 = instantaneous_value(ez, theta);
    const double squares = static_cast<double>(e1 * e1 + e2 * e2);
    const double magnitude = static_cast<double>(std::sqrt(double(squares)));
    if (std::fabs(double(magnitude) - double(peak)) < double(tolerance)) return theta;
  }
  return 0.0;
}
