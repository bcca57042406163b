#include "solver/numerics/iterative_solve.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>
#include <vector>

#include "solver/base/progress.h"
#include "solver/base/worker_threads.h"

namespace {

double dot(std::span<const double> a, std::span<const double> b) {
  double s = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
  return s;
}
double norm(std::span<const double> a) { return std::sqrt(dot(a, a)); }

// The dense diagonal blocks, factorised: L U = P D with unit L, in place.
struct DiagonalBlock {
  int begin = 0, end = 0;  // positions in the tree's order
  std::vector<double> lu;  // (end - begin)^2, row-major
  std::vector<int> pivot;  // row exchanged at each step
};

bool factorise(DiagonalBlock& d) {
  const int m = d.end - d.begin;
  d.pivot.assign(std::size_t(m), 0);
  double* a = d.lu.data();
  for (int p = 0; p < m; ++p) {
    int best = p;
    for (int i = p + 1; i < m; ++i)
      if (std::fabs(a[std::size_t(i) * m + p]) > std::fabs(a[std::size_t(best) * m + p])) best = i;
    d.pivot[std::size_t(p)] = best;
    if (!(std::fabs(a[std::size_t(best) * m + p]) > 0.0)) return false;
    if (best != p)
      for (int q = 0; q < m; ++q) std::swap(a[std::size_t(p) * m + q], a[std::size_t(best) * m + q]);
    const double v = a[std::size_t(p) * m + p];
    for (int i = p + 1; i < m; ++i) {
      double* r = a + std::size_t(i) * m;
      const double f = r[p] / v;
      r[p] = f;
      for (int q = p + 1; q < m; ++q) r[q] -= f * a[std::size_t(p) * m + q];
    }
  }
  return true;
}

void solve_block(const DiagonalBlock& d, double* x) {
  const int m = d.end - d.begin;
  const double* a = d.lu.data();
  for (int p = 0; p < m; ++p) std::swap(x[p], x[d.pivot[std::size_t(p)]]);
  for (int i = 0; i < m; ++i)
    for (int q = 0; q < i; ++q) x[i] -= a[std::size_t(i) * m + q] * x[q];
  for (int i = m - 1; i >= 0; --i) {
    for (int q = i + 1; q < m; ++q) x[i] -= a[std::size_t(i) * m + q] * x[q];
    x[i] /= a[std::size_t(i) * m + i];
  }
}

struct Preconditioner {
  const ClusterTree* tree = nullptr;
  std::vector<DiagonalBlock> blocks;
};

// z = M^-1 r, both in node order: each diagonal block's solve on its nodes.
void precondition(const Preconditioner& p, std::span<const double> r, std::span<double> z,
                  [[maybe_unused]] int threads) {
  const std::vector<int>& order = p.tree->order;
  const long count = long(p.blocks.size());
#pragma omp parallel for schedule(dynamic, 8) num_threads(worker_threads(threads))
  for (long k = 0; k < count; ++k) {
    const DiagonalBlock& d = p.blocks[std::size_t(k)];
    std::vector<double> local(std::size_t(d.end - d.begin));
    for (int i = d.begin; i < d.end; ++i) local[std::size_t(i - d.begin)] = r[std::size_t(order[std::size_t(i)])];
    solve_block(d, local.data());
    for (int i = d.begin; i < d.end; ++i) z[std::size_t(order[std::size_t(i)])] = local[std::size_t(i - d.begin)];
  }
}

}  // namespace

IterativeSolveOutcome solve_iteratively(const CompressedMatrix& a, std::span<const double> b, std::span<double> x,
                                        const IterativeSolveSettings& settings, int threads) {
  const std::size_t n = std::size_t(a.size);
  assert(b.size() >= n && x.size() >= n);
  IterativeSolveOutcome outcome;
  Preconditioner p;
  p.tree = &a.tree;
  for (const CompressedBlock& block : a.blocks)
    if (!block.low_rank && block.row_begin == block.column_begin && block.row_end == block.column_end)
      p.blocks.push_back({block.row_begin, block.row_end, block.dense, {}});
  bool factorised = true;
  for (DiagonalBlock& d : p.blocks) factorised = factorise(d) && factorised;
  if (!factorised) {
    outcome.singular_block = true;
    return outcome;
  }
  std::fill(x.begin(), x.begin() + long(n), 0.0);
  const double b_norm = norm(b.first(n));
  if (b_norm == 0.0) {
    outcome.converged = true;
    return outcome;
  }
  const int m = std::max(1, settings.restart);
  std::vector<std::vector<double>> basis(std::size_t(m) + 1, std::vector<double>(n));
  const std::size_t columns = std::size_t(m);
  std::vector<double> h((columns + 1) * columns, 0.0);
  std::vector<double> cs(columns, 0.0), sn(columns, 0.0), g(columns + 1, 0.0), z(n, 0.0), w(n, 0.0), r(n, 0.0);
  const auto H = [&](int i, int j) -> double& { return h[std::size_t(i) * std::size_t(m) + std::size_t(j)]; };
  Progress progress;
  start_progress(progress, "Solving the system iteratively", settings.max_iterations);
  double residual = 1.0;
  while (outcome.iterations < settings.max_iterations) {
    multiply(a, x, r, threads);
    for (std::size_t i = 0; i < n; ++i) r[i] = b[i] - r[i];
    const double beta = norm(r);
    residual = beta / b_norm;
    if (residual <= settings.relative_residual) break;
    for (std::size_t i = 0; i < n; ++i) basis[0][i] = r[i] / beta;
    std::fill(g.begin(), g.end(), 0.0);
    g[0] = beta;
    int k = 0;
    for (; k < m && outcome.iterations < settings.max_iterations; ++k) {
      precondition(p, basis[std::size_t(k)], z, threads);
      multiply(a, z, w, threads);
      ++outcome.iterations;
      advance_progress(progress);
      for (int i = 0; i <= k; ++i) {
        H(i, k) = dot(w, basis[std::size_t(i)]);
        const double f = H(i, k);
        const std::vector<double>& q = basis[std::size_t(i)];
        for (std::size_t j = 0; j < n; ++j) w[j] -= f * q[j];
      }
      H(k + 1, k) = norm(w);
      if (H(k + 1, k) > 0.0)
        for (std::size_t j = 0; j < n; ++j) basis[std::size_t(k) + 1][j] = w[j] / H(k + 1, k);
      for (int i = 0; i < k; ++i) {
        const double t = cs[std::size_t(i)] * H(i, k) + sn[std::size_t(i)] * H(i + 1, k);
        H(i + 1, k) = -sn[std::size_t(i)] * H(i, k) + cs[std::size_t(i)] * H(i + 1, k);
        H(i, k) = t;
      }
      const double d = std::hypot(H(k, k), H(k + 1, k));
      cs[std::size_t(k)] = d > 0.0 ? H(k, k) / d : 1.0;
      sn[std::size_t(k)] = d > 0.0 ? H(k + 1, k) / d : 0.0;
      H(k, k) = d;
      H(k + 1, k) = 0.0;
      g[std::size_t(k) + 1] = -sn[std::size_t(k)] * g[std::size_t(k)];
      g[std::size_t(k)] = cs[std::size_t(k)] * g[std::size_t(k)];
      if (std::fabs(g[std::size_t(k) + 1]) / b_norm <= settings.relative_residual || !(d > 0.0)) {
        ++k;
        break;
      }
    }
    // x += M^-1 (V y), y from the triangular system.
    std::vector<double> y(std::size_t(k), 0.0);
    for (int i = k - 1; i >= 0; --i) {
      double s = g[std::size_t(i)];
      for (int j = i + 1; j < k; ++j) s -= H(i, j) * y[std::size_t(j)];
      y[std::size_t(i)] = H(i, i) != 0.0 ? s / H(i, i) : 0.0;
    }
    std::fill(w.begin(), w.end(), 0.0);
    for (int i = 0; i < k; ++i)
      for (std::size_t j = 0; j < n; ++j) w[j] += y[std::size_t(i)] * basis[std::size_t(i)][j];
    precondition(p, w, z, threads);
    for (std::size_t j = 0; j < n; ++j) x[j] += z[j];
  }
  finish_progress(progress);
  multiply(a, x, r, threads);
  for (std::size_t i = 0; i < n; ++i) r[i] = b[i] - r[i];
  outcome.relative_residual = norm(r) / b_norm;
  outcome.converged = outcome.relative_residual <= settings.relative_residual;
  return outcome;
}
