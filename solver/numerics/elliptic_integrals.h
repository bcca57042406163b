// Complete elliptic integrals K(k) and E(k) of modulus k (not m = k^2), by
// the polynomial approximations of Abramowitz and Stegun 17.3.34 and 17.3.36
// (absolute error below 2e-8).
#pragma once

#include <array>

using EllipticTable = std::array<double, 5>;

// First kind, always called with the K tables. K grows like ln(4/sqrt(1-k^2))
// as k -> 1; the formula is used wherever 1 - k^2 is positive, the limiting
// value only where it is not.
float elliptic_k(const EllipticTable& a, const EllipticTable& b, double k);
// Second kind, always called with the E tables; E(1) = 1.
float elliptic_e(const EllipticTable& a, const EllipticTable& b, double k);

// Value returned at and beyond k = 1, where the formulas have no meaning.
inline constexpr float elliptic_k_limit = 9.010915f;
inline constexpr float elliptic_e_limit = 1.0f;
