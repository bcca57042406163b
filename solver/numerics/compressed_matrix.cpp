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
//
// One block's state between its requests: the blocks of one row cluster
// run in step, so that the columns they ask for at the same step come from
// one call for all of them (each entry is the same number whichever other
// columns share the call; a column of a few elements per row costs the
// kernels about as much as a row's worth of them).
template <class T>
struct CrossApproximation {
  std::span<const int> columns;
  Approximation<T> a;
  std::vector<unsigned char> used;
  std::vector<T> row, column;
  double norm2 = 0.0;
  std::size_t pivot_row = 0, pivot_column = 0;
  int max_rank = 0;
  int zero_rows = 0;
  bool checking = false;
  bool done = false;
};

template <class T>
CrossApproximation<T> start_cross_approximation(std::size_t m, std::span<const int> columns) {
  CrossApproximation<T> c;
  const std::size_t n = columns.size();
  c.columns = columns;
  c.max_rank = int((m * n) / (m + n));
  c.used.assign(m, 0);
  c.row.resize(n);
  c.column.resize(m);
  return c;
}

template <class T>
std::size_t next_unused(const CrossApproximation<T>& c, std::size_t from) {
  const std::size_t m = c.used.size();
  for (std::size_t k = 0; k < m; ++k) {
    const std::size_t i = (from + k) % m;
    if (!c.used[i]) return i;
  }
  return m;
}

template <class T>
void finish(CrossApproximation<T>& c, bool converged) {
  c.a.ok = converged && c.a.rank < c.max_rank;
  c.done = true;
}

// Residual rows until one has a pivot: true when the block wants the
// pivot's column (row already divided by the pivot), false when it is done.
template <class T>
bool advance_to_column(CrossApproximation<T>& c, std::span<const int> rows, const BlockEntriesOf<T>& entries,
                       double accuracy) {
  const std::size_t m = rows.size(), n = c.columns.size();
  Approximation<T>& a = c.a;
  while (a.rank < c.max_rank) {
    const std::size_t i = c.pivot_row;
    entries(rows.subspan(i, 1), c.columns, c.row);
    for (int l = 0; l < a.rank; ++l) {
      const T f = a.u[std::size_t(l) * m + i];
      const T* vl = &a.v[std::size_t(l) * n];
      for (std::size_t j = 0; j < n; ++j) c.row[j] = sub(c.row[j], mul(f, vl[j]));
    }
    c.used[i] = 1;
    std::size_t pivot_column = 0;
    double best = 0.0;
    for (std::size_t j = 0; j < n; ++j)
      if (modulus(c.row[j]) > best) {
        best = modulus(c.row[j]);
        pivot_column = j;
      }
    if (!std::isfinite(best)) {  // dense: the entries speak for themselves
      finish(c, false);
      return false;
    }
    if (c.checking) {
      // The check row: small enough, or the next pivot.
      const double share = accuracy * std::sqrt(c.norm2 / double(m));
      if (std::sqrt(real_part(dot<T>(c.row, c.row))) <= check_row_factor * share) {
        finish(c, true);
        return false;
      }
      c.checking = false;
    }
    if (best == 0.0) {
      const std::size_t next = next_unused(c, c.pivot_row + 1);
      if (next == m || ++c.zero_rows > zero_row_tries) {
        finish(c, true);
        return false;
      }
      c.pivot_row = next;
      continue;
    }
    c.zero_rows = 0;
    const T pivot = c.row[pivot_column];
    for (std::size_t j = 0; j < n; ++j) c.row[j] = div(c.row[j], pivot);
    c.pivot_column = pivot_column;
    return true;
  }
  finish(c, false);
  return false;
}

// The rank-one term from the pivot's column (in c.column), and the next
// pivot row.
template <class T>
void take_column(CrossApproximation<T>& c, double accuracy) {
  const std::size_t m = c.used.size(), n = c.columns.size();
  Approximation<T>& a = c.a;
  std::vector<T>& column = c.column;
  for (int l = 0; l < a.rank; ++l) {
    const T f = a.v[std::size_t(l) * n + c.pivot_column];
    const T* ul = &a.u[std::size_t(l) * m];
    for (std::size_t i = 0; i < m; ++i) column[i] = sub(column[i], mul(f, ul[i]));
  }
  // |S + u v^T|^2 = |S|^2 + 2 Re sum_l (u_l^H u)(v_l^H v) + |u|^2 |v|^2.
  double cross = 0.0;
  for (int l = 0; l < a.rank; ++l)
    cross += real_part(mul(dot<T>({&a.u[std::size_t(l) * m], m}, column), dot<T>({&a.v[std::size_t(l) * n], n}, c.row)));
  const double uu = real_part(dot<T>(column, column)), vv = real_part(dot<T>(c.row, c.row));
  c.norm2 += 2.0 * cross + uu * vv;
  a.u.insert(a.u.end(), column.begin(), column.end());
  a.v.insert(a.v.end(), c.row.begin(), c.row.end());
  ++a.rank;
  double largest = -1.0;
  std::size_t next = m;
  for (std::size_t i = 0; i < m; ++i)
    if (!c.used[i] && modulus(column[i]) > largest) {
      largest = modulus(column[i]);
      next = i;
    }
  if (std::sqrt(uu * vv) <= accuracy * std::sqrt(std::max(c.norm2, 0.0))) {
    // Converged on the pivots so far: check a row that was not a pivot,
    // spread over the block by the rank reached.
    const std::size_t check = next_unused(c, (std::size_t(a.rank) * 7919u) % m);
    if (check == m) {
      finish(c, true);
      return;
    }
    c.pivot_row = check;
    c.checking = true;
    return;
  }
  if (next == m) {
    finish(c, true);
    return;
  }
  c.pivot_row = next;
}

// The cross approximations of the blocks rows x column_sets[b], the same
// as each block's alone, their column requests of one step in one call.
template <class T>
std::vector<Approximation<T>> cross_approximations(std::span<const int> rows,
                                                   std::span<const std::span<const int>> column_sets,
                                                   const BlockEntriesOf<T>& entries, double accuracy) {
  const std::size_t m = rows.size();
  std::vector<CrossApproximation<T>> blocks;
  blocks.reserve(column_sets.size());
  for (const std::span<const int> columns : column_sets) blocks.push_back(start_cross_approximation<T>(m, columns));
  std::vector<std::size_t> asking;
  std::vector<int> pivots;
  std::vector<T> values;
  for (;;) {
    asking.clear();
    pivots.clear();
    for (std::size_t b = 0; b < blocks.size(); ++b) {
      if (blocks[b].done || !advance_to_column(blocks[b], rows, entries, accuracy)) continue;
      asking.push_back(b);
      pivots.push_back(blocks[b].columns[blocks[b].pivot_column]);
    }
    if (asking.empty()) break;
    const std::size_t width = asking.size();
    values.resize(m * width);
    entries(rows, pivots, values);
    for (std::size_t k = 0; k < width; ++k) {
      CrossApproximation<T>& c = blocks[asking[k]];
      for (std::size_t i = 0; i < m; ++i) c.column[i] = values[i * width + k];
      take_column(c, accuracy);
    }
  }
  std::vector<Approximation<T>> out;
  out.reserve(blocks.size());
  for (CrossApproximation<T>& c : blocks) out.push_back(std::move(c.a));
  return out;
}

template <class T>
Approximation<T> cross_approximation(std::span<const int> rows, std::span<const int> columns,
                                     const BlockEntriesOf<T>& entries, double accuracy) {
  return std::move(cross_approximations<T>(rows, {&columns, 1}, entries, accuracy).front());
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
  // The blocks by row cluster, each cluster's in block order: a cluster's
  // blocks are built together (their requests batched, above).
  const std::vector<std::vector<std::size_t>> groups =
      group_by_row_cluster(pairs, 0, pairs.size(), a.tree.clusters.size());
  const long count = long(groups.size());
  Progress progress;
  start_progress(progress, "Compressing the system", long(pairs.size()));
#pragma omp parallel for schedule(dynamic, 1) num_threads(worker_threads(threads))
  for (long g = 0; g < count; ++g) {
    const std::vector<std::size_t>& group = groups[std::size_t(g)];
    const Cluster& rc = a.tree.clusters[std::size_t(pairs[group.front()].row_cluster)];
    const std::span<const int> rows{a.tree.order.data() + rc.begin, std::size_t(rc.end - rc.begin)};
    const auto columns_of = [&](std::size_t k) {
      const Cluster& cc = a.tree.clusters[std::size_t(pairs[k].column_cluster)];
      return std::span<const int>{a.tree.order.data() + cc.begin, std::size_t(cc.end - cc.begin)};
    };
    std::vector<std::size_t> far;
    std::vector<std::span<const int>> far_columns;
    for (const std::size_t k : group) {
      const Cluster& cc = a.tree.clusters[std::size_t(pairs[k].column_cluster)];
      CompressedBlockOf<T>& b = a.blocks[k];
      b.row_begin = rc.begin;
      b.row_end = rc.end;
      b.column_begin = cc.begin;
      b.column_end = cc.end;
      if (!pairs[k].admissible) continue;
      far.push_back(k);
      far_columns.push_back(columns_of(k));
    }
    std::vector<Approximation<T>> approx = cross_approximations<T>(rows, far_columns, entries, settings.accuracy);
    for (std::size_t f = 0; f < far.size(); ++f) {
      if (!approx[f].ok) continue;
      CompressedBlockOf<T>& b = a.blocks[far[f]];
      b.low_rank = true;
      b.rank = approx[f].rank;
      b.u = std::move(approx[f].u);
      b.v = std::move(approx[f].v);
    }
    // The dense blocks of the cluster from one call: each column's entries
    // are the same numbers whichever columns share the call.
    std::vector<int> dense_columns;
    for (const std::size_t k : group)
      if (!a.blocks[k].low_rank) {
        const std::span<const int> columns = columns_of(k);
        dense_columns.insert(dense_columns.end(), columns.begin(), columns.end());
      }
    if (!dense_columns.empty()) {
      const std::size_t width = dense_columns.size();
      std::vector<T> values(rows.size() * width);
      entries(rows, dense_columns, values);
      std::size_t at = 0;
      for (const std::size_t k : group) {
        CompressedBlockOf<T>& b = a.blocks[k];
        if (b.low_rank) continue;
        const std::size_t n = std::size_t(b.column_end - b.column_begin);
        b.dense.resize(rows.size() * n);
        for (std::size_t i = 0; i < rows.size(); ++i)
          std::copy_n(values.begin() + std::ptrdiff_t(i * width + at), n, b.dense.begin() + std::ptrdiff_t(i * n));
        at += n;
      }
    }
    for (std::size_t k = 0; k < group.size(); ++k) advance_progress(progress);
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

std::vector<CompressedBlock> compress_blocks(std::span<const int> rows,
                                             std::span<const std::span<const int>> column_sets,
                                             const BlockEntries& entries, double accuracy) {
  std::vector<Approximation<double>> approx = cross_approximations<double>(rows, column_sets, entries, accuracy);
  std::vector<CompressedBlock> blocks(column_sets.size());
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    CompressedBlock& b = blocks[k];
    if (approx[k].ok) {
      b.low_rank = true;
      b.rank = approx[k].rank;
      b.u = std::move(approx[k].u);
      b.v = std::move(approx[k].v);
      continue;
    }
    b.dense.assign(rows.size() * column_sets[k].size(), 0.0);
    entries(rows, column_sets[k], b.dense);
  }
  return blocks;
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
