// Single-precision complex values: every potential, field component, charge
// density and matrix coefficient of the solver is one.
//
// Rounding rule of all arithmetic: the float parts are widened to double,
// each result part is evaluated in double and rounded to float exactly once
// when it is stored. A real operand (x) is a double and is not rounded first.
#pragma once

#include <cmath>
#include <cstdio>

struct Complex {
  float re = 0.0f;  // real part
  float im = 0.0f;  // imaginary part
};

// The arithmetic is defined here, inline, so that the loops of the solver
// that call it millions of times pay no call for each value.
inline Complex complex_make(double re, double im) {
  return {static_cast<float>(re), static_cast<float>(im)};
}

inline float complex_real(Complex a) { return a.re; }
inline float complex_imag(Complex a) { return a.im; }
inline void complex_store(Complex a, Complex& out) { out = a; }

inline Complex complex_add(Complex a, Complex b) {
  return complex_make(double(a.re) + double(b.re), double(a.im) + double(b.im));
}

inline Complex complex_sub(Complex a, Complex b) {
  return complex_make(double(a.re) - double(b.re), double(a.im) - double(b.im));
}

inline Complex complex_mul(Complex a, Complex b) {
  return complex_make(double(a.re) * double(b.re) - double(a.im) * double(b.im),
                      double(a.re) * double(b.im) + double(a.im) * double(b.re));
}

inline Complex complex_conj(Complex a) { return {a.re, -a.im}; }

// (a * conj(b)) / |b|^2 with |b|^2 rounded to float; no scaling against
// overflow, a zero divisor gives the IEEE infinities and not-a-numbers.
inline Complex complex_div(Complex a, Complex b) {
  const float d = static_cast<float>(double(b.re) * double(b.re) + double(b.im) * double(b.im));
  const Complex p = complex_mul(a, complex_conj(b));
  return complex_make(double(p.re) / double(d), double(p.im) / double(d));
}

inline Complex complex_add_real(Complex a, double x) { return {static_cast<float>(double(a.re) + x), a.im}; }
inline Complex complex_sub_real(Complex a, double x) { return {static_cast<float>(double(a.re) - x), a.im}; }
inline Complex complex_scale(Complex a, double x) { return complex_make(double(a.re) * x, double(a.im) * x); }
inline Complex complex_div_real(Complex a, double x) { return complex_make(double(a.re) / x, double(a.im) / x); }

// sqrt(re^2 + im^2): sum and root in double, rounded to float once.
inline float complex_abs(Complex a) {
  return static_cast<float>(std::sqrt(double(a.re) * double(a.re) + double(a.im) * double(a.im)));
}

// Console output. style <= 1: "%f\t%f\t", style >= 2: "%e\t%e\t";
// styles 1 and 3 end the line.
void complex_print(std::FILE* console, Complex a, int style);
inline void complex_print(Complex a, int style) { complex_print(stdout, a, style); }
// "%f\t%f\t", then "\n" only if newline is 1.
void complex_fprint(std::FILE* file, Complex a, int newline);
// "%f   %f  \n".
void complex_fprint_line(std::FILE* file, Complex a);
// Reads "%f%f" into out.re then out.im; a field that finds no number is left
// unchanged. Returns the number of fields read (0, 1 or 2).
int complex_fscan(std::FILE* file, Complex& out);
