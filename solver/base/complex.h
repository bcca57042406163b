// Double-precision complex values: every potential, field component, charge
// density and matrix coefficient of the solver is one.
//
// Every operation is the plain IEEE double operation, one rounding each, in
// the order written here (no fused multiply-add: the build turns contraction
// off), so any faster form of a loop can reproduce it bit for bit.
#pragma once

#include <cmath>
#include <cstdio>

struct Complex {
  double re = 0.0;  // real part
  double im = 0.0;  // imaginary part
};

// The arithmetic is defined here, inline, so that the loops of the solver
// that call it millions of times pay no call for each value. Each returns
// the result of its one operation on its arguments (make: from the real and
// imaginary parts; real / imag: a part; store: copies a into out; the _real
// forms: with a real number x; scale: times x; div_real: over x).
inline Complex complex_make(double re, double im) { return {re, im}; }

inline double complex_real(Complex a) { return a.re; }
inline double complex_imag(Complex a) { return a.im; }
inline void complex_store(Complex a, Complex& out) { out = a; }

inline Complex complex_add(Complex a, Complex b) { return {a.re + b.re, a.im + b.im}; }
inline Complex complex_sub(Complex a, Complex b) { return {a.re - b.re, a.im - b.im}; }

inline Complex complex_mul(Complex a, Complex b) {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

inline Complex complex_conj(Complex a) { return {a.re, -a.im}; }

// (a * conj(b)) / |b|^2; no scaling against overflow, a zero divisor gives
// the IEEE infinities and not-a-numbers.
inline Complex complex_div(Complex a, Complex b) {
  const double d = b.re * b.re + b.im * b.im;
  const Complex p = complex_mul(a, complex_conj(b));
  return {p.re / d, p.im / d};
}

inline Complex complex_add_real(Complex a, double x) { return {a.re + x, a.im}; }
inline Complex complex_sub_real(Complex a, double x) { return {a.re - x, a.im}; }
inline Complex complex_scale(Complex a, double x) { return {a.re * x, a.im * x}; }
inline Complex complex_div_real(Complex a, double x) { return {a.re / x, a.im / x}; }

// sqrt(re^2 + im^2).
inline double complex_abs(Complex a) { return std::sqrt(a.re * a.re + a.im * a.im); }

// Writes a value to the console, both parts tab-separated.
//
// Inputs:
//   console  the stream written (stdout for the one-argument form)
//   a        the value
//   style    <= 1: "%f\t%f\t"; >= 2: "%e\t%e\t"; styles 1 and 3 end the line
void complex_print(std::FILE* console, Complex a, int style);
inline void complex_print(Complex a, int style) { complex_print(stdout, a, style); }

// Writes "%f\t%f\t", then "\n" only if newline is 1.
//
// Inputs:
//   file     the stream written
//   a        the value
//   newline  1 ends the line, anything else does not
void complex_fprint(std::FILE* file, Complex a, int newline);

// Writes a value that later runs read back: "%.17g   %.17g  \n" (17
// significant digits give the same double again).
//
// Inputs:
//   file  the stream written
//   a     the value
void complex_fprint_line(std::FILE* file, Complex a);

// Reads "%lf%lf" into the real, then the imaginary part; a field that finds
// no number is left as it was.
//
// Inputs:
//   file  the stream read
// Outputs:
//   out   the value read (parts not read unchanged)
// Returns the number of parts read: 0, 1 or 2.
int complex_fscan(std::FILE* file, Complex& out);
