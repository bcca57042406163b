// Complete elliptic integrals K(k) and E(k) of modulus k (not m = k^2), by
// the polynomial approximations of Abramowitz and Stegun 17.3.34 and 17.3.36
// (absolute error below 2e-8).
#pragma once

#include <array>

using EllipticTable = std::array<double, 5>;

// First kind, always called with the K tables. K grows like ln(4/sqrt(1-k^2))
// as k -> 1; the formula is used wherever 1 - k^2 is positive, the limiting
// value only where it is not.
double elliptic_k(const EllipticTable& a, const EllipticTable& b, double k);
// Second kind, always called with the E tables; E(1) = 1.
double elliptic_e(const EllipticTable& a, const EllipticTable& b, double k);

// The approximations' form A(m1) - B(m1) ln(m1) for the complementary
// parameter m1 = 1 - k^2 > 0, with ln(m1) given (one logarithm serves K and
// E of the same modulus); the powers of m1 by repeated multiplication.
inline double elliptic_polynomial(const EllipticTable& a, const EllipticTable& b, double m1, double log_m1) {
  double sum_a = 0.0, sum_b = 0.0, power = 1.0;
  for (int i = 0; i < 5; ++i) {
    sum_a += a[i] * power;
    sum_b += b[i] * power;
    power *= m1;
  }
  return sum_a - sum_b * log_m1;
}

// Value returned at and beyond k = 1, where the formulas have no meaning.
inline constexpr double elliptic_k_limit = 9.010915;
inline constexpr double elliptic_e_limit = 1.0;
