/*
 * Writes complex values as text in several layouts and reads them back as two numbers.
 */
#include "solver/base/complex.h"

void complex_print(std::FILE* console, Complex a, int style) {
  if (style <= 1)
    std::fprintf(console, "%f\t%f\t", double(a.re), double(a.im));
  else
    std::fprintf(console, "%e\t%e\t", double(a.re), double(a.im));
  if (style == 1 || style == 3) std::fputc('\n', console);
}

// Six decimals only: a part of 1e-7 comes out as 0.000000.
void complex_fprint(std::FILE* file, Complex a, int newline) {
  std::fprintf(file, "%f\t%f\t", double(a.re), double(a.im));
  if (newline == 1) std::fputc('\n', file);
}

void complex_fprint_line(std::FILE* file, Complex a) {
  // Read back by later runs: 17 significant digits give the same double.
  std::fprintf(file, "%.17g   %.17g  \n", double(a.re), double(a.im));
}

int complex_fscan(std::FILE* file, Complex& out) {
  double re = out.re, im = out.im;
  int read = 0;
  if (std::fscanf(file, "%lf", &re) == 1) {
    out.re = re;
    ++read;
    // The imaginary part is tried only after a real one was found, so a return of 1 means that
    // only out.re changed.
    if (std::fscanf(file, "%lf", &im) == 1) {
      out.im = im;
      ++read;
    }
  }
  return read;
}
