/*
 * Solves a compressed linear system, real or complex, with one restarted GMRES template that the
 * two public overloads instantiate. The dense diagonal blocks are copied out of the matrix and
 * factorised once, and each iteration then applies their inverses before multiplying by the
 * matrix. Each cycle builds an orthonormal basis, reduces its projected matrix to triangular form
 * by plane rotations as the columns arrive, and adds the resulting correction to x. The factors
 * must exist before the first preconditioning step, and work vectors are reused between steps, so
 * the order of the calls matters.
 */
#include "solver/numerics/iterative_solve.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>
#include <vector>

#include "solver/base/progress.h"
#include "solver/base/worker_threads.h"
#include "solver/numerics/scalar_arithmetic.h"

namespace {

using namespace scalar;

// The Euclidean norm.
template <class T>
double norm(std::span<const T> a) {
  return std::sqrt(real_part(dot(a, a)));
}

// The dense diagonal blocks, factorised: L U = P D with unit L, in place.
template <class T>
struct DiagonalBlock {
  int begin = 0, end = 0;  // positions in the tree's order
  std::vector<T> lu;       // (end - begin)^2, row-major
  // At step p, row p was exchanged with row pivot[p], which is never below p; the exchanges must
  // be replayed in ascending order.
  std::vector<int> pivot;  // row exchanged at each step
};

// Gaussian elimination with partial pivoting on the modulus.
template <class T>
bool factorise(DiagonalBlock<T>& d) {
  // Example: rows (2, 1) and (4, 6) are exchanged, giving pivot[0] = 1; the multiplier 0.5
  // replaces the 2, and the last entry becomes 1 - 0.5 * 6 = -2.
  const int m = d.end - d.begin;
  d.pivot.assign(std::size_t(m), 0);
  T* a = d.lu.data();
  for (int p = 0; p < m; ++p) {
    int best = p;
    for (int i = p + 1; i < m; ++i)
      if (modulus(a[std::size_t(i) * m + p]) > modulus(a[std::size_t(best) * m + p])) best = i;
    d.pivot[std::size_t(p)] = best;
    // Written as a negated comparison so that a NaN pivot is refused along with a zero one.
    if (!(modulus(a[std::size_t(best) * m + p]) > 0.0)) return false;
    // Whole rows move, including the multipliers already stored left of column p. That lets
    // solve_block apply all exchanges first and then substitute without interleaving them.
    if (best != p)
      for (int q = 0; q < m; ++q) std::swap(a[std::size_t(p) * m + q], a[std::size_t(best) * m + q]);
    const T v = a[std::size_t(p) * m + p];
    for (int i = p + 1; i < m; ++i) {
      T* r = a + std::size_t(i) * m;
      const T f = div(r[p], v);
      r[p] = f;
      for (int q = p + 1; q < m; ++q) r[q] = sub(r[q], mul(f, a[std::size_t(p) * m + q]));
    }
  }
  return true;
}

// Overwrites x with the block's solution: row exchanges, forward substitution with the unit lower
// factor (hence no division), then back substitution with the upper one. It needs a block for
// which factorise returned true, since it divides by the diagonal.
template <class T>
void solve_block(const DiagonalBlock<T>& d, T* x) {
  const int m = d.end - d.begin;
  const T* a = d.lu.data();
  for (int p = 0; p < m; ++p) std::swap(x[p], x[d.pivot[std::size_t(p)]]);
  for (int i = 0; i < m; ++i)
    for (int q = 0; q < i; ++q) x[i] = sub(x[i], mul(a[std::size_t(i) * m + q], x[q]));
  for (int i = m - 1; i >= 0; --i) {
    for (int q = i + 1; q < m; ++q) x[i] = sub(x[i], mul(a[std::size_t(i) * m + q], x[q]));
    x[i] = div(x[i], a[std::size_t(i) * m + i]);
  }
}

// The tree is borrowed from the matrix, which must outlive this object; the blocks own their
// factors.
template <class T>
struct Preconditioner {
  const ClusterTree* tree = nullptr;
  std::vector<DiagonalBlock<T>> blocks;
};

// z = M^-1 r, both in node order: each diagonal block's solve on its nodes.
template <class T>
void precondition(const Preconditioner<T>& p, std::span<const T> r, std::span<T> z, [[maybe_unused]] int threads) {
  const std::vector<int>& order = p.tree->order;
  const long count = long(p.blocks.size());
#pragma omp parallel for schedule(dynamic, 8) num_threads(worker_threads(threads))
  // Blocks differ in size, so they are handed out dynamically. Each works on its own local copy,
  // gathered from node order into tree order and scattered back afterwards.
  for (long k = 0; k < count; ++k) {
    const DiagonalBlock<T>& d = p.blocks[std::size_t(k)];
    std::vector<T> local(std::size_t(d.end - d.begin));
    for (int i = d.begin; i < d.end; ++i) local[std::size_t(i - d.begin)] = r[std::size_t(order[std::size_t(i)])];
    solve_block(d, local.data());
    for (int i = d.begin; i < d.end; ++i) z[std::size_t(order[std::size_t(i)])] = local[std::size_t(i - d.begin)];
  }
}

// The plane rotation that takes (a, b) to (r, 0): [c s; -conj(s) c] with c
// real. The real one as G. H. Golub and C. F. Van Loan give it (c = a / r, s =
// b / r, r = hypot(a, b), so r >= 0); the complex one keeps c = |a| / r
// >= 0 and gives r the phase of a. Returns hypot(|a|, |b|).
double rotation(double a, double b, double& c, double& s, double& r) {
  // For a = 3, b = 4 this gives d = 5, c = 0.6 and s = 0.8. When both are zero the identity
  // rotation avoids 0 / 0.
  const double d = std::hypot(a, b);
  c = d > 0.0 ? a / d : 1.0;
  s = d > 0.0 ? b / d : 0.0;
  r = d;
  return d;
}
double rotation(Complex a, Complex b, double& c, Complex& s, Complex& r) {
  const double abs_a = complex_abs(a), abs_b = complex_abs(b);
  const double d = std::hypot(abs_a, abs_b);
  if (!(d > 0.0)) {
    c = 1.0;
    s = Complex{};
    r = a;
  } else if (abs_a == 0.0) {
    // A zero a has no phase to keep, so the phase division below would be 0 / 0; r is taken real
    // instead.
    c = 0.0;
    s = complex_div_real(complex_conj(b), abs_b);
    r = complex_make(abs_b, 0.0);
  } else {
    const Complex phase = complex_div_real(a, abs_a);
    c = abs_a / d;
    s = complex_div_real(complex_mul(phase, complex_conj(b)), d);
    r = complex_scale(phase, d);
  }
  return d;
}

// On a singular block it returns before x is touched. Otherwise x starts from zero, whatever the
// caller put there.
template <class T>
IterativeSolveOutcome gmres(const CompressedMatrixOf<T>& a, std::span<const T> b, std::span<T> x,
                            const IterativeSolveSettings& settings, int threads) {
  const std::size_t n = std::size_t(a.size);
  assert(b.size() >= n && x.size() >= n);
  IterativeSolveOutcome outcome;
  Preconditioner<T> p;
  p.tree = &a.tree;
  for (const CompressedBlockOf<T>& block : a.blocks)
    if (!block.low_rank && block.row_begin == block.column_begin && block.row_end == block.column_end)
      p.blocks.push_back({block.row_begin, block.row_end, block.dense, {}});
  bool factorised = true;
  // factorise stands first in the conjunction, so the remaining blocks are still factorised after
  // one has failed.
  for (DiagonalBlock<T>& d : p.blocks) factorised = factorise(d) && factorised;
  if (!factorised) {
    outcome.singular_block = true;
    return outcome;
  }
  std::fill(x.begin(), x.begin() + long(n), T{});
  const double b_norm = norm<T>(b.first(n));
  if (b_norm == 0.0) {
    outcome.converged = true;
    return outcome;
  }
  const int m = std::max(1, settings.restart);
  std::vector<std::vector<T>> basis(std::size_t(m) + 1, std::vector<T>(n));
  const std::size_t columns = std::size_t(m);
  // Row-major, restart + 1 rows by restart columns. It is not cleared between cycles: column k has
  // its entries 0 to k + 1 written before they are read.
  std::vector<T> h((columns + 1) * columns, T{});
  std::vector<double> cs(columns, 0.0);
  std::vector<T> sn(columns, T{}), g(columns + 1, T{}), z(n, T{}), w(n, T{}), r(n, T{});
  const auto H = [&](int i, int j) -> T& { return h[std::size_t(i) * std::size_t(m) + std::size_t(j)]; };
  Progress progress;
  start_progress(progress, "Solving the system iteratively", settings.max_iterations);
  double residual = 1.0;
  while (outcome.iterations < settings.max_iterations) {
    // Each cycle starts from the true residual, so rounding errors in the previous cycle's running
    // estimate are not carried over.
    multiply(a, std::span<const T>(x), std::span<T>(r), threads);
    for (std::size_t i = 0; i < n; ++i) r[i] = sub(b[i], r[i]);
    const double beta = norm<T>(r);
    residual = beta / b_norm;
    if (residual <= settings.relative_residual) break;
    for (std::size_t i = 0; i < n; ++i) basis[0][i] = div(r[i], beta);
    std::fill(g.begin(), g.end(), T{});
    g[0] = from_real<T>(beta);
    int k = 0;
    for (; k < m && outcome.iterations < settings.max_iterations; ++k) {
      precondition<T>(p, basis[std::size_t(k)], z, threads);
      multiply(a, std::span<const T>(z), std::span<T>(w), threads);
      ++outcome.iterations;
      advance_progress(progress);
      // Modified Gram-Schmidt: H(i, k) = q_i^H w.
      for (int i = 0; i <= k; ++i) {
        const std::vector<T>& q = basis[std::size_t(i)];
        H(i, k) = dot<T>(q, w);
        const T f = H(i, k);
        for (std::size_t j = 0; j < n; ++j) w[j] = sub(w[j], mul(f, q[j]));
      }
      const double w_norm = norm<T>(w);
      H(k + 1, k) = from_real<T>(w_norm);
      // If w vanishes, the next basis vector keeps old contents. They are not used: the rotation
      // then has s = 0, the estimate becomes zero and the cycle ends below.
      if (w_norm > 0.0)
        for (std::size_t j = 0; j < n; ++j) basis[std::size_t(k) + 1][j] = div(w[j], w_norm);
      // The new column must pass through the earlier rotations, in their original order, before
      // its own rotation is formed.
      for (int i = 0; i < k; ++i) {
        const double c = cs[std::size_t(i)];
        const T s = sn[std::size_t(i)];
        const T t = add(mul(c, H(i, k)), mul(s, H(i + 1, k)));
        H(i + 1, k) = add(mul(neg(conj(s)), H(i, k)), mul(c, H(i + 1, k)));
        H(i, k) = t;
      }
      T diagonal{};
      const double d = rotation(H(k, k), H(k + 1, k), cs[std::size_t(k)], sn[std::size_t(k)], diagonal);
      H(k, k) = diagonal;
      H(k + 1, k) = T{};
      // Uses g[k] before the next line overwrites it. With g[k] = 2, c = 0.6, s = 0.8, the pair
      // becomes 1.2 and -1.6, and 1.6 is the new residual norm.
      g[std::size_t(k) + 1] = mul(neg(conj(sn[std::size_t(k)])), g[std::size_t(k)]);
      g[std::size_t(k)] = mul(cs[std::size_t(k)], g[std::size_t(k)]);
      if (modulus(g[std::size_t(k) + 1]) / b_norm <= settings.relative_residual || !(d > 0.0)) {
        // The break skips the loop's own increment, so the finished column is counted here; k is
        // then the number of columns to solve for.
        ++k;
        break;
      }
    }
    // x += M^-1 (V y), y from the triangular system.
    std::vector<T> y(std::size_t(k), T{});
    for (int i = k - 1; i >= 0; --i) {
      T s = g[std::size_t(i)];
      for (int j = i + 1; j < k; ++j) s = sub(s, mul(H(i, j), y[std::size_t(j)]));
      // A zero diagonal, possible after a breakdown, gives a zero coefficient instead of a
      // division by zero.
      y[std::size_t(i)] = modulus(H(i, i)) != 0.0 ? div(s, H(i, i)) : T{};
    }
    // w is free again and collects V y. Since the preconditioner acts from the right, one
    // application to the sum yields the correction to x.
    std::fill(w.begin(), w.end(), T{});
    for (int i = 0; i < k; ++i)
      for (std::size_t j = 0; j < n; ++j) w[j] = add(w[j], mul(y[std::size_t(i)], basis[std::size_t(i)][j]));
    precondition<T>(p, w, z, threads);
    for (std::size_t j = 0; j < n; ++j) x[j] = add(x[j], z[j]);
  }
  finish_progress(progress);
  // Convergence is judged on this recomputed residual, not on the estimate from g, so a cycle that
  // stopped early can still end up reported as not converged.
  multiply(a, std::span<const T>(x), std::span<T>(r), threads);
  for (std::size_t i = 0; i < n; ++i) r[i] = sub(b[i], r[i]);
  outcome.relative_residual = norm<T>(r) / b_norm;
  outcome.converged = outcome.relative_residual <= settings.relative_residual;
  return outcome;
}

}  // namespace

IterativeSolveOutcome solve_iteratively(const CompressedMatrix& a, std::span<const double> b, std::span<double> x,
                                        const IterativeSolveSettings& settings, int threads) {
  return gmres<double>(a, b, x, settings, threads);
}

IterativeSolveOutcome solve_iteratively(const ComplexCompressedMatrix& a, std::span<const Complex> b,
                                        std::span<Complex> x, const IterativeSolveSettings& settings, int threads) {
  return gmres<Complex>(a, b, x, settings, threads);
}
