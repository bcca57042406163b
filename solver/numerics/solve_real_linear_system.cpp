/*
 * Reduces a real matrix in place, carrying one or two right-hand sides along, and returns their
 * solutions as the real and imaginary parts of x. Elimination stops before column n, so rows 0..n
 * - 1 end divided by their pivots while row n keeps its own for the final test and the first
 * division of the back substitution.
 */
#include "solver/numerics/solve_real_linear_system.h"

#include <cassert>
#include <cmath>
#include <utility>

void back_substitute_real(const SystemMatrix& a, std::span<Complex> x, int n, int rhs_columns) {
  assert(a.is_real() && n >= 0 && (rhs_columns == 1 || rhs_columns == 2) && a.stride >= n + 1 + rhs_columns);
  assert(x.size() >= std::size_t(n) + 1);
  const int rhs = n + 1;
  const double v = a.real_at(n, n);
  x[n] = complex_make(divide_as_complex(a.real_at(n, rhs), v),
                      rhs_columns == 2 ? divide_as_complex(a.real_at(n, rhs + 1), v) : 0.0);
  // With n = 1 and rows (1 2 | 5) and (0 4 | 8), x[1] = 8 * 4 / 16 = 2, then x[0] = 5 - 2 * 2 = 1.
  for (int i = n - 1; i >= 0; --i) {
    const double* row = &a.real_entries[std::size_t(i) * std::size_t(a.stride)];
    double re = row[rhs];
    double im = rhs_columns == 2 ? row[rhs + 1] : 0.0;
    for (int q = i + 1; q <= n; ++q) {
      re = re - row[q] * x[q].re;
      im = im - row[q] * x[q].im;
    }
    x[i] = complex_make(re, rhs_columns == 2 ? im : 0.0);
  }
}

LinearSolveOutcome finish_real_solve(const SystemMatrix& a, std::span<Complex> x, int n, int rhs_columns,
                                     LinearSolveOutcome outcome) {
  outcome.last_pivot_modulus = std::fabs(a.real_at(n, n));
  // Negated so that a not-a-number fails too. A last pivot that is small but not zero is refused
  // without being recorded as singular.
  if (!(outcome.last_pivot_modulus >= smallest_last_pivot)) {
    if (outcome.first_singular_column < 0 && !(outcome.last_pivot_modulus > 0.0)) outcome.first_singular_column = n;
    return outcome;
  }
  back_substitute_real(a, x, n, rhs_columns);
  outcome.solved = true;
  return outcome;
}

LinearSolveOutcome solve_real_linear_system(SystemMatrix& a, std::span<Complex> x, int n, int rhs_columns) {
  assert(a.is_real() && n >= 0 && a.rows >= n + 1 && (rhs_columns == 1 || rhs_columns == 2));
  assert(a.stride >= n + 1 + rhs_columns && x.size() >= std::size_t(n) + 1);
  LinearSolveOutcome outcome;
  const int last = n + rhs_columns;  // the last right-hand-side column
  for (int p = 0; p < n; ++p) {
    int pivot_row = p;
    double best = std::fabs(a.real_at(p, p));
    for (int i = p + 1; i <= n; ++i) {
      const double modulus = std::fabs(a.real_at(i, p));
      if (modulus > best) {
        best = modulus;
        pivot_row = i;
      }
    }
    // The loop goes on after a zero pivot: dividing by it gives 0 / 0, and the not-a-number
    // spreads through the lower rows to the last pivot, which finish_real_solve refuses.
    if (outcome.first_singular_column < 0 && !(best > 0.0)) outcome.first_singular_column = p;
    if (pivot_row != p)
      for (int q = p; q <= last; ++q) std::swap(a.real_at(p, q), a.real_at(pivot_row, q));
    double* pivot = a.real_row(p).data();
    const double v = pivot[p];
    for (int q = p; q <= last; ++q) pivot[q] = divide_as_complex(pivot[q], v);
    for (int s = p + 1; s <= n; ++s) {
      double* row = a.real_row(s).data();
      // Copied first, because the pass at q = p overwrites row[p].
      const double f = row[p];
      for (int q = p; q <= last; ++q) row[q] = row[q] - f * pivot[q];
    }
  }
  return finish_real_solve(a, x, n, rhs_columns, outcome);
}
