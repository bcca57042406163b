// The constant tables of the method: the 16-point Gauss-Legendre rule on
// [-1, 1] and the coefficients of the elliptic-integral approximations.
// Created once per run and handed unchanged to every stage that integrates.
#pragma once

#include <array>

#include "solver/numerics/elliptic_integrals.h"

inline constexpr int gauss_point_count = 16;

struct ConstantTables {
  // Literal values of the rule (about seven significant digits); the weight
  // at index i belongs to the abscissa at index i.
  std::array<double, gauss_point_count> gauss_abscissas{};
  std::array<double, gauss_point_count> gauss_weights{};
  EllipticTable ellip_k_a{};  // A&S 17.3.34 a0..a4
  EllipticTable ellip_k_b{};  // A&S 17.3.34 b0..b4
  EllipticTable ellip_e_a{};  // A&S 17.3.36 a0..a4 (a0 = 1)
  EllipticTable ellip_e_b{};  // A&S 17.3.36 b0..b4 (b0 = 0)
};

ConstantTables make_constant_tables();

// Convenience calls with the run's own tables.
inline double elliptic_k(const ConstantTables& t, double k) { return elliptic_k(t.ellip_k_a, t.ellip_k_b, k); }
inline double elliptic_e(const ConstantTables& t, double k) { return elliptic_e(t.ellip_e_a, t.ellip_e_b, k); }

// Gauss-Legendre integral of f over [a, b]: h * sum_i w_i f(h x_i + c) with
// h = (b - a)/2 and c = (a + b)/2, the sum in double in index order. b < a is
// allowed (h is then negative and the integral changes sign).
template <class F>
double gauss_legendre_integral(const ConstantTables& t, double a, double b, F&& f) {
  const double h = (b - a) / 2.0;
  const double c = (a + b) / 2.0;
  double sum = 0.0;
  for (int i = 0; i < gauss_point_count; ++i) sum += double(t.gauss_weights[i]) * f(h * double(t.gauss_abscissas[i]) + c);
  return sum * h;
}
