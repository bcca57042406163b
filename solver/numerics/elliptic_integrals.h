// Complete elliptic integrals K and E, from the complementary parameter
// m1 = 1 - k^2 (k the modulus), by the arithmetic-geometric mean.
//
// Why not a polynomial approximation: the classic five-term forms
// A(m1) - B(m1) ln(m1) err by up to 2e-8, and that error is not smooth in
// m1. The surface-charge system is a first-kind integral equation, which
// amplifies such noise in the kernels by about the number of nodes: on a
// sphere above the plane it left the density at the poles drifting away from
// the exact value beyond a thousand elements (1.2e-5 at 240, 5.8e-6 at 960,
// 1.3e-5 at 3840 elements). The mean is exact to a few units of the last
// digit of a double and costs a handful of square roots.
#pragma once

#include <array>

struct CompleteElliptic {
  double k = 0.0;  // K(m1), first kind
  double e = 0.0;  // E(m1), second kind
};

// m1 in (0, 1]: m1 = 1 is k = 0 (K = E = pi/2). As m1 -> 0, K grows like
// ln(4 / sqrt(m1)) and E -> 1. The ring kernels form m1 as R / M^2 (squared
// distances to the near and the far side of the ring), which keeps its
// digits where 1 - k^2 would cancel: source points that crowd towards a
// collocation node lie within 1e-7 of an element length of it. m1 <= 0 (a
// field point on the source ring itself, which no rule evaluates) is taken
// as the smallest normal double, so the result stays finite.
CompleteElliptic complete_elliptic(double m1);

// complete_elliptic at the first `count` (at most 16) parameters at once
// (the Gauss points of one element), bit for bit the values of single calls.
inline constexpr int elliptic_point_count = 16;
using EllipticPoints = std::array<double, elliptic_point_count>;
void complete_elliptic_points(const EllipticPoints& m1, EllipticPoints& k, EllipticPoints& e,
                              int count = elliptic_point_count);

// The same from the modulus k, 0 <= k < 1 (m1 = 1 - k^2).
inline double elliptic_k(double k) { return complete_elliptic(1.0 - k * k).k; }
inline double elliptic_e(double k) { return complete_elliptic(1.0 - k * k).e; }
