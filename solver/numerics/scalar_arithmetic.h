// The arithmetic that the compressed matrix and its iterative solve share
// between real and complex systems, one overload per scalar type, so that a
// loop written once serves both. The real forms are the plain double
// operations, one rounding each, exactly as a loop written for doubles
// alone would do them; the complex forms are those of solver/base/complex.h.
#pragma once

#include <cmath>
#include <cstddef>
#include <span>

#include "solver/base/complex.h"

namespace scalar {

inline double add(double a, double b) { return a + b; }
inline Complex add(Complex a, Complex b) { return complex_add(a, b); }

inline double sub(double a, double b) { return a - b; }
inline Complex sub(Complex a, Complex b) { return complex_sub(a, b); }

inline double mul(double a, double b) { return a * b; }
inline Complex mul(Complex a, Complex b) { return complex_mul(a, b); }
// A real factor times a complex value: each part once.
inline Complex mul(double x, Complex a) { return complex_scale(a, x); }

inline double div(double a, double b) { return a / b; }
inline Complex div(Complex a, Complex b) { return complex_div(a, b); }
inline Complex div(Complex a, double x) { return complex_div_real(a, x); }

inline double neg(double a) { return -a; }
inline Complex neg(Complex a) { return {-a.re, -a.im}; }

// The complex conjugate (the value itself for a real one).
inline double conj(double a) { return a; }
inline Complex conj(Complex a) { return complex_conj(a); }

inline double modulus(double a) { return std::fabs(a); }
inline double modulus(Complex a) { return complex_abs(a); }

inline double real_part(double a) { return a; }
inline double real_part(Complex a) { return a.re; }

// sum conj(a_i) b_i, in index order: the inner product whose value with a
// itself is |a|^2.
template <class T>
T dot(std::span<const T> a, std::span<const T> b) {
  T s{};
  for (std::size_t i = 0; i < a.size(); ++i) s = add(s, mul(conj(a[i]), b[i]));
  return s;
}

// The value x of the scalar type T.
template <class T>
T from_real(double x);
template <>
inline double from_real<double>(double x) {
  return x;
}
template <>
inline Complex from_real<Complex>(double x) {
  return {x, 0.0};
}

}  // namespace scalar
