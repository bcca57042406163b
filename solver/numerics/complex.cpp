/*
 * Does complex arithmetic on values passed by copy, and moves them to and from text streams.
 * Operations whose two parts both need rounding pass through complex_make, while conjugation and
 * real shifts build the result directly. The text routines share no state beyond the caller's
 * stream.
 */
#include "solver/numerics/complex.h"

#include <cmath>

Complex complex_make(double re, double im) {
  return {static_cast<float>(re), static_cast<float>(im)};
}

Complex complex_add(Complex a, Complex b) {
  return complex_make(double(a.re) + double(b.re), double(a.im) + double(b.im));
}

Complex complex_sub(Complex a, Complex b) {
  return complex_make(double(a.re) - double(b.re), double(a.im) - double(b.im));
}

Complex complex_mul(Complex a, Complex b) {
  return complex_make(double(a.re) * double(b.re) - double(a.im) * double(b.im),
                      double(a.re) * double(b.im) + double(a.im) * double(b.re));
}

// Flipping a sign is exact, so no rounding step is needed.
Complex complex_conj(Complex a) { return {a.re, -a.im}; }

Complex complex_div(Complex a, Complex b) {
  const float d = static_cast<float>(double(b.re) * double(b.re) + double(b.im) * double(b.im));
  // The product is rounded to float before the division: (1 + 2i) / (3 + 4i) gives p = 11 + 2i and
  // d = 25, hence 0.44 + 0.08i.
  const Complex p = complex_mul(a, complex_conj(b));
  return complex_make(double(p.re) / double(d), double(p.im) / double(d));
}

Complex complex_add_real(Complex a, double x) { return {static_cast<float>(double(a.re) + x), a.im}; }
Complex complex_sub_real(Complex a, double x) { return {static_cast<float>(double(a.re) - x), a.im}; }
Complex complex_scale(Complex a, double x) { return complex_make(double(a.re) * x, double(a.im) * x); }
Complex complex_div_real(Complex a, double x) { return complex_make(double(a.re) / x, double(a.im) / x); }

float complex_abs(Complex a) {
  // Squares of finite floats cannot overflow a double, so large parts need no scaling before the
  // root.
  return static_cast<float>(std::sqrt(double(a.re) * double(a.re) + double(a.im) * double(a.im)));
}

void complex_print(std::FILE* console, Complex a, int style) {
  if (style <= 1)
    std::fprintf(console, "%f\t%f\t", double(a.re), double(a.im));
  else
    std::fprintf(console, "%e\t%e\t", double(a.re), double(a.im));
  // Styles 0 and 2 leave the line open for further values.
  if (style == 1 || style == 3) std::fputc('\n', console);
}

void complex_fprint(std::FILE* file, Complex a, int newline) {
  std::fprintf(file, "%f\t%f\t", double(a.re), double(a.im));
  if (newline == 1) std::fputc('\n', file);
}

void complex_fprint_line(std::FILE* file, Complex a) {
  std::fprintf(file, "%f   %f  \n", double(a.re), double(a.im));
}

int complex_fscan(std::FILE* file, Complex& out) {
  float re = out.re, im = out.im;
  int read = 0;
  // Leading whitespace, line breaks included, is skipped. "1.5 abc" stores 1.5, keeps out.im and
  // returns 1; end of file at once returns 0, not EOF.
  if (std::fscanf(file, "%f", &re) == 1) {
    out.re = re;
    ++read;
    if (std::fscanf(file, "%f", &im) == 1) {
      out.im = im;
      ++read;
    }
  }
  return read;
}
