#include "solver/numerics/elliptic_integrals.h"

#include <cmath>

// A modulus within a rounding error of 1 leaves 1 - k^2 at zero or below:
// the logarithm has no value there, so the limiting values stand in.
double elliptic_k(const EllipticTable& a, const EllipticTable& b, double k) {
  const double m1 = 1.0 - k * k;
  if (!(m1 > 0.0)) return elliptic_k_limit;
  return static_cast<double>(elliptic_polynomial(a, b, m1, std::log(m1)));
}

double elliptic_e(const EllipticTable& a, const EllipticTable& b, double k) {
  const double m1 = 1.0 - k * k;
  if (!(m1 > 0.0)) return elliptic_e_limit;
  return static_cast<double>(elliptic_polynomial(a, b, m1, std::log(m1)));
}
