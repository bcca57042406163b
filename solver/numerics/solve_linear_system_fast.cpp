#include "solver/numerics/solve_linear_system_fast.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "solver/numerics/worker_threads.h"
#include "solver/run/progress.h"

namespace {

// Each thread of the elimination should have at least this many rows: a
// pivot step synchronises the threads, which costs more than the work of a
// small system.
constexpr int rows_per_thread = 100;

void back_substitute(const SystemMatrix& a, std::span<Complex> x, int n) {
  const int rhs = n + 1;
  x[n] = complex_div(a.at(n, rhs), a.at(n, n));
  for (int i = n - 1; i >= 0; --i) {
    const std::span<const Complex> row = a.row(i);
    Complex value = row[rhs];
    for (int q = i + 1; q <= n; ++q) value = complex_sub(value, complex_mul(row[q], x[q]));
    x[i] = value;
  }
}

}  // namespace

LinearSolveOutcome solve_linear_system_fast(SystemMatrix& a, std::span<Complex> x, int n, int threads,
                                            EliminationKernel) {
  LinearSolveOutcome outcome;
  const int rhs = n + 1;
  [[maybe_unused]] const int team = std::max(1, std::min(worker_threads(threads), (n + 1) / rows_per_thread));
  Progress progress;
  start_progress(progress, "Solving the system", n);
  for (int p = 0; p < n; ++p) {
    // Largest squared modulus: the same order of candidates as the plain
    // loop's modulus, so ties and "first one wins" are unchanged.
    int pivot_row = p;
    double best = complex_abs(a.at(p, p));
    for (int i = p + 1; i <= n; ++i) {
      const double modulus = complex_abs(a.at(i, p));
      if (modulus > best) {
        best = modulus;
        pivot_row = i;
      }
    }
    if (outcome.first_singular_column < 0 && !(best > 0.0)) outcome.first_singular_column = p;
    if (pivot_row != p) {
      const std::span<Complex> upper = a.row(p);
      const std::span<Complex> lower = a.row(pivot_row);
      for (int q = p; q <= rhs; ++q) std::swap(upper[q], lower[q]);
    }
    const std::span<Complex> pivot = a.row(p);
    const Complex v = pivot[p];
    for (int q = p; q <= rhs; ++q) pivot[q] = complex_div(pivot[q], v);
    // Each row below receives this step's update on one thread, in the
    // order of the plain loop: the thread count changes no digit.
#pragma omp parallel for schedule(static) num_threads(team)
    for (int s = p + 1; s <= n; ++s) {
      Complex* row = a.row(s).data();
      const Complex f = row[p];
      for (int q = p; q <= rhs; ++q) row[q] = complex_sub(row[q], complex_mul(f, pivot[q]));
    }
    advance_progress(progress, 1);
  }
  finish_progress(progress);

  outcome.last_pivot_modulus = complex_abs(a.at(n, n));
  if (!(outcome.last_pivot_modulus >= smallest_last_pivot)) {
    if (outcome.first_singular_column < 0 && !(outcome.last_pivot_modulus > 0.0)) outcome.first_singular_column = n;
    return outcome;
  }
  back_substitute(a, x, n);
  outcome.solved = true;
  return outcome;
}
