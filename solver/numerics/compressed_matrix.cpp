#include "solver/numerics/compressed_matrix.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <utility>

#include "solver/base/progress.h"
#include "solver/base/worker_threads.h"
#include "solver/numerics/scalar_arithmetic.h"

namespace {

// A converged approximation is checked on one more row: its residual may
// exceed the mean row's share of the tolerance by this factor before the
// approximation is taken as not converged (partial pivoting can miss a
// part of the block that its pivots never reach).
constexpr double check_row_factor = 10.0;
// Rows in a row that are tried when the current one vanishes in the
// residual, before the block is taken as approximated.
constexpr int zero_row_tries = 8;

using namespace scalar;

// sum conj(a_i) b_i: the inner product whose value with a itself is |a|^2.
template <class T>
T dot(std::span<const T> a, std::span<const T> b) {
  T s{};
  for (std::size_t i = 0; i < a.size(); ++i) s = add(s, mul(conj(a[i]), b[i]));
  return s;
}

template <class T>
struct Approximation {
  bool ok = false;  // false: the block is stored dense
  std::vector<T> u, v;
  int rank = 0;
};

// Adaptive cross approximation with partial pivoting of the block rows x
// columns: rank-one terms u v^T, each from one residual row and one
// residual column, until |u| |v| <= accuracy |S| (S the sum so far, its
// Frobenius norm updated term by term), then one more row checked. Gives up
// (dense) when the terms would store more than the dense block.
template <class T>
Approximation<T> cross_approximation(std::span<const int> rows, std::span<const int> columns,
                                     const BlockEntriesOf<T>& entries, double accuracy) {
  const std::size_t m = rows.size(), n = columns.size();
  const int max_rank = int((m * n) / (m + n));
  Approximation<T> a;
  std::vector<unsigned char> used(m, 0);
  std::vector<T> row(n), column(m);
  double norm2 = 0.0;
  std::size_t pivot_row = 0;
  int zero_rows = 0;
  bool checking = false;
  const auto residual_row = [&](std::size_t i) {
    entries(rows.subspan(i, 1), columns, row);
    for (int l = 0; l < a.rank; ++l) {
      const T f = a.u[std::size_t(l) * m + i];
      const T* vl = &a.v[std::size_t(l) * n];
      for (std::size_t j = 0; j < n; ++j) row[j] = sub(row[j], mul(f, vl[j]));
    }
    used[i] = 1;
  };
  const auto next_unused = [&](std::size_t from) {
    for (std::size_t k = 0; k < m; ++k) {
      const std::size_t i = (from + k) % m;
      if (!used[i]) return i;
    }
    return m;
  };
  while (a.rank < max_rank) {
    residual_row(pivot_row);
    std::size_t pivot_column = 0;
    double best = 0.0;
    for (std::size_t j = 0; j < n; ++j)
      if (modulus(row[j]) > best) {
        best = modulus(row[j]);
        pivot_column = j;
      }
    if (!std::isfinite(best)) return a;  // dense: the entries speak for themselves
    if (checking) {
      // The check row: small enough, or the next pivot.
      const double share = accuracy * std::sqrt(norm2 / double(m));
      if (std::sqrt(real_part(dot<T>(row, row))) <= check_row_factor * share) break;
      checking = false;
    }
    if (best == 0.0) {
      const std::size_t next = next_unused(pivot_row + 1);
      if (next == m || ++zero_rows > zero_row_tries) break;
      pivot_row = next;
      continue;
    }
    zero_rows = 0;
    const T pivot = row[pivot_column];
    for (std::size_t j = 0; j < n; ++j) row[j] = div(row[j], pivot);
    entries(rows, columns.subspan(pivot_column, 1), column);
    for (int l = 0; l < a.rank; ++l) {
      const T f = a.v[std::size_t(l) * n + pivot_column];
      const T* ul = &a.u[std::size_t(l) * m];
      for (std::size_t i = 0; i < m; ++i) column[i] = sub(column[i], mul(f, ul[i]));
    }
    // |S + u v^T|^2 = |S|^2 + 2 Re sum_l (u_l^H u)(v_l^H v) + |u|^2 |v|^2.
    double cross = 0.0;
    for (int l = 0; l < a.rank; ++l)
      cross += real_part(mul(dot<T>({&a.u[std::size_t(l) * m], m}, column), dot<T>({&a.v[std::size_t(l) * n], n}, row)));
    const double uu = real_part(dot<T>(column, column)), vv = real_part(dot<T>(row, row));
    norm2 += 2.0 * cross + uu * vv;
    a.u.insert(a.u.end(), column.begin(), column.end());
    a.v.insert(a.v.end(), row.begin(), row.end());
    ++a.rank;
    double largest = -1.0;
    std::size_t next = m;
    for (std::size_t i = 0; i < m; ++i)
      if (!used[i] && modulus(column[i]) > largest) {
        largest = modulus(column[i]);
        next = i;
      }
    if (std::sqrt(uu * vv) <= accuracy * std::sqrt(std::max(norm2, 0.0))) {
      // Converged on the pivots so far: check a row that was not a pivot,
      // spread over the block by the rank reached.
      const std::size_t check = next_unused((std::size_t(a.rank) * 7919u) % m);
      if (check == m) break;
      pivot_row = check;
      checking = true;
      continue;
    }
    if (next == m) break;
    pivot_row = next;
  }
  if (a.rank >= max_rank) return a;
  a.ok = true;
  return a;
}

template <class T>
CompressedMatrixOf<T> build(std::span<const double> point, std::span<const double> extent,
                            const BlockEntriesOf<T>& entries, const CompressionSettings& settings,
                            [[maybe_unused]] int threads) {
  CompressedMatrixOf<T> a;
  a.size = int(point.size() / 2);
  a.accuracy = settings.accuracy;
  a.tree = build_cluster_tree(point, extent, settings.leaf_size);
  const std::vector<BlockPair> pairs = partition_blocks(a.tree, settings.eta);
  a.blocks.resize(pairs.size());
  const long count = long(pairs.size());
  Progress progress;
  start_progress(progress, "Compressing the system", count);
#pragma omp parallel for schedule(dynamic, 1) num_threads(worker_threads(threads))
  for (long k = 0; k < count; ++k) {
    const BlockPair& p = pairs[std::size_t(k)];
    const Cluster& rc = a.tree.clusters[std::size_t(p.row_cluster)];
    const Cluster& cc = a.tree.clusters[std::size_t(p.column_cluster)];
    CompressedBlockOf<T>& b = a.blocks[std::size_t(k)];
    b.row_begin = rc.begin;
    b.row_end = rc.end;
    b.column_begin = cc.begin;
    b.column_end = cc.end;
    const std::span<const int> rows{a.tree.order.data() + rc.begin, std::size_t(rc.end - rc.begin)};
    const std::span<const int> columns{a.tree.order.data() + cc.begin, std::size_t(cc.end - cc.begin)};
    if (p.admissible) {
      Approximation<T> approx = cross_approximation<T>(rows, columns, entries, settings.accuracy);
      if (approx.ok) {
        b.low_rank = true;
        b.rank = approx.rank;
        b.u = std::move(approx.u);
        b.v = std::move(approx.v);
        advance_progress(progress);
        continue;
      }
    }
    b.dense.assign(rows.size() * columns.size(), T{});
    entries(rows, columns, b.dense);
    advance_progress(progress);
  }
  finish_progress(progress);
  for (const CompressedBlockOf<T>& b : a.blocks) {
    a.stored_values += b.dense.size() + b.u.size() + b.v.size();
    a.largest_rank = std::max(a.largest_rank, b.rank);
  }
  return a;
}

template <class T>
void product(const CompressedMatrixOf<T>& a, std::span<const T> x, std::span<T> y, [[maybe_unused]] int threads) {
  assert(x.size() >= std::size_t(a.size) && y.size() >= std::size_t(a.size));
  const std::size_t n = std::size_t(a.size);
  std::vector<T> xp(n), yp(n, T{});
  for (std::size_t k = 0; k < n; ++k) xp[k] = x[std::size_t(a.tree.order[k])];
  // Each block's product apart (one thread each), then summed in block order.
  std::vector<std::size_t> offset(a.blocks.size() + 1, 0);
  for (std::size_t k = 0; k < a.blocks.size(); ++k)
    offset[k + 1] = offset[k] + std::size_t(a.blocks[k].row_end - a.blocks[k].row_begin);
  std::vector<T> parts(offset.back(), T{});
  const long count = long(a.blocks.size());
#pragma omp parallel for schedule(dynamic, 16) num_threads(worker_threads(threads))
  for (long k = 0; k < count; ++k) {
    const CompressedBlockOf<T>& b = a.blocks[std::size_t(k)];
    const std::size_t m = std::size_t(b.row_end - b.row_begin), c = std::size_t(b.column_end - b.column_begin);
    const T* xs = xp.data() + b.column_begin;
    T* out = parts.data() + offset[std::size_t(k)];
    if (b.low_rank) {
      // u v^T x: the factors as stored, without conjugation.
      for (int l = 0; l < b.rank; ++l) {
        const T* vl = b.v.data() + std::size_t(l) * c;
        T s{};
        for (std::size_t j = 0; j < c; ++j) s = add(s, mul(vl[j], xs[j]));
        const T* ul = b.u.data() + std::size_t(l) * m;
        for (std::size_t i = 0; i < m; ++i) out[i] = add(out[i], mul(ul[i], s));
      }
    } else {
      for (std::size_t i = 0; i < m; ++i) {
        const T* r = b.dense.data() + i * c;
        T s{};
        for (std::size_t j = 0; j < c; ++j) s = add(s, mul(r[j], xs[j]));
        out[i] = s;
      }
    }
  }
  for (std::size_t k = 0; k < a.blocks.size(); ++k) {
    const CompressedBlockOf<T>& b = a.blocks[k];
    const T* part = parts.data() + offset[k];
    for (int i = b.row_begin; i < b.row_end; ++i) yp[std::size_t(i)] = add(yp[std::size_t(i)], part[i - b.row_begin]);
  }
  for (std::size_t k = 0; k < n; ++k) y[std::size_t(a.tree.order[k])] = yp[k];
}

}  // namespace

CompressedMatrix build_compressed_matrix(std::span<const double> point, std::span<const double> extent,
                                         const BlockEntries& entries, const CompressionSettings& settings,
                                         int threads) {
  return build<double>(point, extent, entries, settings, threads);
}

ComplexCompressedMatrix build_compressed_matrix(std::span<const double> point, std::span<const double> extent,
                                                const ComplexBlockEntries& entries,
                                                const CompressionSettings& settings, int threads) {
  return build<Complex>(point, extent, entries, settings, threads);
}

void multiply(const CompressedMatrix& a, std::span<const double> x, std::span<double> y, int threads) {
  product<double>(a, x, y, threads);
}

void multiply(const ComplexCompressedMatrix& a, std::span<const Complex> x, std::span<Complex> y, int threads) {
  product<Complex>(a, x, y, threads);
}

std::size_t compressed_matrix_bytes_bound(int n, std::size_t value_bytes) {
  // Dense blocks: each leaf row meets a few leaf clusters beside it; far
  // blocks: a rank's two vectors per row and column on every level.
  const double leaf = 64.0, near_leaves = 8.0, rank = 24.0;
  const double levels = std::max(1.0, std::log2(std::max(1.0, double(n) / leaf)));
  const double values = double(n) * (near_leaves * leaf + 2.0 * 2.0 * rank * levels);
  // The product's work arrays and the iterative solve's vectors come on top.
  return std::size_t(values * double(value_bytes));
}

CompressedBlock compress_block(std::span<const int> rows, std::span<const int> columns, const BlockEntries& entries,
                               double accuracy, bool admissible) {
  CompressedBlock b;
  if (admissible) {
    Approximation approx = cross_approximation(rows, columns, entries, accuracy);
    if (approx.ok) {
      b.low_rank = true;
      b.rank = approx.rank;
      b.u = std::move(approx.u);
      b.v = std::move(approx.v);
      return b;
    }
  }
  b.dense.assign(rows.size() * columns.size(), 0.0);
  entries(rows, columns, b.dense);
  return b;
}

void multiply_block(const CompressedBlock& b, std::size_t rows, std::size_t columns, std::span<const double> x,
                    std::span<double> y) {
  assert(x.size() >= columns && y.size() >= rows);
  std::fill(y.begin(), y.begin() + std::ptrdiff_t(rows), 0.0);
  if (b.low_rank) {
    for (int l = 0; l < b.rank; ++l) {
      const double* vl = b.v.data() + std::size_t(l) * columns;
      double s = 0.0;
      for (std::size_t j = 0; j < columns; ++j) s += vl[j] * x[j];
      const double* ul = b.u.data() + std::size_t(l) * rows;
      for (std::size_t i = 0; i < rows; ++i) y[i] += ul[i] * s;
    }
    return;
  }
  for (std::size_t i = 0; i < rows; ++i) {
    const double* r = b.dense.data() + i * columns;
    double s = 0.0;
    for (std::size_t j = 0; j < columns; ++j) s += r[j] * x[j];
    y[i] = s;
  }
}
