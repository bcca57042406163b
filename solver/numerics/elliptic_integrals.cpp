#include "solver/numerics/elliptic_integrals.h"

#include <cmath>

namespace {

// A(m1) - B(m1) ln(m1), with the powers of m1 formed by repeated multiplication.
double polynomial_form(const EllipticTable& a, const EllipticTable& b, double m1) {
  const double log_m1 = std::log(m1);
  double sum_a = 0.0, sum_b = 0.0, power = 1.0;
  for (int i = 0; i < 5; ++i) {
    sum_a += a[i] * power;
    sum_b += b[i] * power;
    power *= m1;
  }
  return sum_a - sum_b * log_m1;
}

}  // namespace

// A modulus within a rounding error of 1 leaves 1 - k^2 at zero or below:
// the logarithm has no value there, so the limiting values stand in.
float elliptic_k(const EllipticTable& a, const EllipticTable& b, double k) {
  const double m1 = 1.0 - k * k;
  if (!(m1 > 0.0)) return elliptic_k_limit;
  return static_cast<float>(polynomial_form(a, b, m1));
}

float elliptic_e(const EllipticTable& a, const EllipticTable& b, double k) {
  const double m1 = 1.0 - k * k;
  if (!(m1 > 0.0)) return elliptic_e_limit;
  return static_cast<float>(polynomial_form(a, b, m1));
}
