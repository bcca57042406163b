/*
 * Carries the right-hand side as column n + 1 through every row exchange, division and
 * subtraction, so back substitution can read the reduced rows directly without a record of the
 * exchanges.
 */
#include "solver/numerics/solve_linear_system.h"

#include <cassert>
#include <cmath>
#include <utility>

LinearSolveOutcome solve_linear_system(SystemMatrix& a, std::span<Complex> x, int n) {
  // Rows 0..n, columns 0..n + 1 (the right-hand side), densities 0..n.
  assert(n >= 0 && a.rows >= n + 1 && a.stride >= n + 2 && x.size() >= std::size_t(n) + 1);
  assert(a.entries.size() >= std::size_t(a.rows) * std::size_t(a.stride));
  LinearSolveOutcome outcome;
  const int rhs = n + 1;
  for (int p = 0; p < n; ++p) {
    int pivot_row = p;
    double best = complex_abs(a.at(p, p));
    for (int i = p + 1; i <= n; ++i) {
      const double modulus = complex_abs(a.at(i, p));
      // False whenever either side is not a number, so such a diagonal entry stays the pivot.
      if (modulus > best) {
        best = modulus;
        pivot_row = i;
      }
    }
    // Observed only, for the report of a failure: the elimination goes on
    // unchanged (the last pivot decides).
    if (outcome.first_singular_column < 0 && !(best > 0.0)) outcome.first_singular_column = p;

    if (pivot_row != p) {
      const std::span<Complex> upper = a.row(p);
      const std::span<Complex> lower = a.row(pivot_row);
      // Columns left of p are finished and never read again, so the exchange skips them.
      for (int q = p; q <= rhs; ++q) std::swap(upper[q], lower[q]);
    }

    const std::span<Complex> pivot = a.row(p);
    // Copied because the first pass, q = p, overwrites pivot[p].
    const Complex v = pivot[p];
    for (int q = p; q <= rhs; ++q) pivot[q] = complex_div(pivot[q], v);

    for (int s = p + 1; s <= n; ++s) {
      const std::span<Complex> row = a.row(s);
      const Complex f = row[p];
      for (int q = p; q <= rhs; ++q) row[q] = complex_sub(row[q], complex_mul(f, pivot[q]));
    }
  }

  outcome.last_pivot_modulus = complex_abs(a.at(n, n));
  // Negated so that a modulus that is not a number also ends here, before x is written.
  if (!(outcome.last_pivot_modulus >= smallest_last_pivot)) {
    if (outcome.first_singular_column < 0 && !(outcome.last_pivot_modulus > 0.0)) outcome.first_singular_column = n;
    return outcome;
  }

  // Row n was never divided by its pivot, unlike the rows above, whose unknowns need no division.
  // With n = 0 this is the whole solution.
  x[n] = complex_div(a.at(n, rhs), a.at(n, n));
  for (int i = n - 1; i >= 0; --i) {
    const std::span<const Complex> row = std::as_const(a).row(i);
    Complex value = row[rhs];
    for (int q = i + 1; q <= n; ++q) value = complex_sub(value, complex_mul(row[q], x[q]));
    x[i] = value;
  }
  outcome.solved = true;
  return outcome;
}
