#include "solver/run/solve_compressed_system.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

#include "solver/base/worker_threads.h"
#include "solver/numerics/assemble_system.h"
#include "solver/numerics/assemble_zero_normal_field.h"
#include "solver/numerics/coefficient_kernels.h"
#include "solver/numerics/compressed_matrix.h"
#include "solver/numerics/iterative_solve.h"
#include "solver/run/row_failure_messages.h"

namespace {

// The iteration stops at this residual: far below the accuracy of the
// low-rank blocks' effect on the densities, so that the result is that of
// the compressed matrix to rounding.
constexpr double target_residual = 1e-12;
// The same for a complex system: the conduction terms of a resistive
// coating condition the scaled system worse than the capacitive ones do
// (measured on a coated conductor of 1200 nodes: 1e-12 left its densities
// 1.2e-8 from those of the dense elimination, 1e-13 left 1.5e-9, for 53
// products instead of 49).
constexpr double complex_target_residual = 1e-13;
// Relative accuracy of the low-rank blocks: the densities then agree with
// those of the dense elimination to about this times the condition.
constexpr double block_accuracy = 1e-10;
// An element's entries reach a little beyond the chord of its end nodes
// (an arc's bulge): the boxes of the clustering are widened by this
// fraction of the longest element at the node.
constexpr double arc_bulge_margin = 0.25;
// Krylov vectors kept before a restart, and the products allowed in all.
constexpr int gmres_restart = 100;
constexpr int gmres_iterations = 3000;

// The element lists and maps a block of entries needs, one set per thread,
// kept from call to call: the row requests of a cross approximation ask for
// the same columns again and again, so their elements are gathered (and
// sorted) once, and no call allocates once the buffers have grown.
struct Scratch {
  std::vector<int> row_map, column_map;  // per node: its place in the block, -1
  std::vector<int> columns;              // the columns `elements` and column_map were made for
  std::vector<int> picked;
  std::vector<RowElement> elements;
  SystemMatrix target;
};

struct EntrySource {
  const RunState* run = nullptr;
  InterfaceArrays interfaces;
  std::vector<RowElement> all_elements;   // in element order
  std::vector<int> element_starting;      // per node: index in all_elements of the element starting there, or -1
  std::vector<int> element_ending;        // per node: index of the element ending there, or -1
  std::vector<unsigned char> triple;      // per node
  std::vector<unsigned char> interface;   // per node: a row with the diagonal 1
  bool zero_normal_field = false;         // the dielectric rows state zero normal field on side 1
  std::vector<double> row_factor;         // per node: the row scaling of a real system
  std::vector<Complex> complex_row_factor;  // per node: the row scaling of a complex system
  std::vector<Scratch> scratch;           // per thread

  // The elements beside the columns, in element order, and the columns' map.
  void gather(std::span<const int> columns, Scratch& s) const {
    for (const int c : s.columns) s.column_map[std::size_t(c)] = -1;
    s.columns.assign(columns.begin(), columns.end());
    s.picked.clear();
    for (const int c : columns) {
      if (element_starting[std::size_t(c)] >= 0) s.picked.push_back(element_starting[std::size_t(c)]);
      if (element_ending[std::size_t(c)] >= 0) s.picked.push_back(element_ending[std::size_t(c)]);
    }
    std::sort(s.picked.begin(), s.picked.end());
    s.picked.erase(std::unique(s.picked.begin(), s.picked.end()), s.picked.end());
    s.elements.clear();
    for (const int k : s.picked) s.elements.push_back(all_elements[std::size_t(k)]);
    for (std::size_t j = 0; j < columns.size(); ++j) s.column_map[std::size_t(columns[j])] = int(j);
  }

  // Entries before the row scaling, real (double) or complex (Complex).
  template <class T>
  void raw(std::span<const int> rows, std::span<const int> columns, std::span<T> out, Scratch& s) const {
    constexpr bool real = std::is_same_v<T, double>;
    if (!std::equal(columns.begin(), columns.end(), s.columns.begin(), s.columns.end())) gather(columns, s);
    SystemMatrix& target = s.target;
    target.arithmetic = real ? SystemArithmetic::real : SystemArithmetic::complex;
    target.rows = int(rows.size());
    target.stride = int(columns.size());
    if constexpr (real)
      target.real_entries.assign(rows.size() * columns.size(), 0.0);
    else
      target.entries.assign(rows.size() * columns.size(), Complex{});
    for (std::size_t i = 0; i < rows.size(); ++i) s.row_map[std::size_t(rows[i])] = int(i);
    target.row_map = s.row_map.data();
    target.column_map = s.column_map.data();
    const ProblemModel& m = run->model;
    if (zero_normal_field)
      assemble_zero_normal_field_rows(m, interfaces, run->tables, rows, s.elements, triple, target);
    else
      assemble_system_rows(m, interfaces, m.external_field, m.frequency, run->tables, rows, s.elements, triple, target);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const int r = rows[i];
      const int j = s.column_map[std::size_t(r)];
      if (!interface[std::size_t(r)] || j < 0) continue;
      const std::size_t at = i * columns.size() + std::size_t(j);
      if constexpr (real)
        target.real_entries[at] += 1.0;
      else
        target.entries[at] = complex_add_real(target.entries[at], 1.0);
    }
    for (const int r : rows) s.row_map[std::size_t(r)] = -1;
    if constexpr (real)
      std::copy(target.real_entries.begin(), target.real_entries.end(), out.begin());
    else
      std::copy(target.entries.begin(), target.entries.end(), out.begin());
  }

  // The entries of the scaled rows, as the dense system scales them.
  void scaled(std::span<const int> rows, std::span<const int> columns, std::span<double> out) const {
    Scratch& s = const_cast<Scratch&>(scratch[std::size_t(worker_index())]);
    raw(rows, columns, out, s);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const double f = row_factor[std::size_t(rows[i])];
      for (std::size_t j = 0; j < columns.size(); ++j) out[i * columns.size() + j] *= f;
    }
  }
  void scaled(std::span<const int> rows, std::span<const int> columns, std::span<Complex> out) const {
    Scratch& s = const_cast<Scratch&>(scratch[std::size_t(worker_index())]);
    raw(rows, columns, out, s);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const Complex f = complex_row_factor[std::size_t(rows[i])];
      for (std::size_t j = 0; j < columns.size(); ++j) {
        Complex& v = out[i * columns.size() + j];
        v = complex_mul(v, f);
      }
    }
  }
};

// Whether every coefficient of row j is zero: asked only where its diagonal
// is, to tell the cause (a conductor node on the ground plane) from a mere
// zero diagonal, as the dense set-up does.
bool row_is_zero(EntrySource& source, int j, bool complex_system) {
  const std::size_t n = std::size_t(source.run->model.last_node + 1);
  std::vector<int> columns(n);
  for (std::size_t q = 0; q < n; ++q) columns[q] = int(q);
  const int row[1] = {j};
  Scratch& s = source.scratch[std::size_t(worker_index())];
  if (complex_system) {
    std::vector<Complex> values(n);
    source.raw<Complex>(row, columns, values, s);
    return std::all_of(values.begin(), values.end(), [](Complex v) { return v.re == 0.0 && v.im == 0.0; });
  }
  std::vector<double> values(n);
  source.raw<double>(row, columns, values, s);
  return std::all_of(values.begin(), values.end(), [](double v) { return v == 0.0; });
}

// The method's figures of a built matrix, for the report.
template <class T>
void describe_matrix(const CompressedMatrixOf<T>& a, CompressedSolveSummary& summary) {
  summary.blocks = a.blocks.size();
  for (const CompressedBlockOf<T>& b : a.blocks) summary.low_rank_blocks += b.low_rank ? 1 : 0;
  summary.largest_rank = a.largest_rank;
  summary.stored_values = a.stored_values;
  const double n = double(a.size);
  summary.compression_ratio = n * n / double(std::max<std::size_t>(a.stored_values, 1));
}

// Adds one iterative solve to the report's figures; the failure, if any.
CompressedSolveFailure record_outcome(const IterativeSolveOutcome& outcome, CompressedSolveSummary& summary) {
  summary.iterations += outcome.iterations;
  summary.relative_residual = std::max(summary.relative_residual, outcome.relative_residual);
  if (outcome.singular_block)
    return {"A block of the system's near field is singular: the conditions of its nodes depend on each other "
            "(for example two nodes at one place)."};
  if (!outcome.converged) {
    char text[160];
    std::snprintf(text, sizeof text, "%.3g after %d iterations", outcome.relative_residual, outcome.iterations);
    return {std::string("The iterative solve of the compressed system did not converge: its residual is ") + text +
            " (solve with --solver dense where the matrix fits in memory)."};
  }
  return {};
}

}  // namespace

std::size_t compressed_solve_bytes(int last_node, SystemArithmetic arithmetic) {
  const std::size_t n = std::size_t(last_node + 1);
  const std::size_t value_bytes = arithmetic == SystemArithmetic::complex ? sizeof(Complex) : sizeof(double);
  // The blocks, and the Krylov vectors of the iteration with its work arrays.
  return compressed_matrix_bytes_bound(int(n), value_bytes) + (std::size_t(gmres_restart) + 8) * n * value_bytes;
}

CompressedSolveFailure solve_compressed_system(RunState& run, std::span<const Complex> rhs,
                                               SystemArithmetic arithmetic) {
  const ProblemModel& m = run.model;
  const int n = m.last_node + 1;
  const int threads = worker_threads(run.thread_count);
  EntrySource source;
  source.run = &run;
  source.interfaces = {run.normal_angle, run.element_half_area, run.element_surface_resistance};
  source.all_elements = row_elements(m);
  source.element_starting.assign(std::size_t(n), -1);
  source.element_ending.assign(std::size_t(n), -1);
  for (std::size_t k = 0; k < source.all_elements.size(); ++k) {
    source.element_starting[std::size_t(source.all_elements[k].s)] = int(k);
    source.element_ending[std::size_t(source.all_elements[k].e)] = int(k);
  }
  source.triple = triple_points(m);
  source.zero_normal_field = run.settings.null_condition == 1;
  source.interface.assign(std::size_t(n), 0);
  for (int b = 0; b <= m.last_boundary; ++b)
    if (m.boundary_type[b] == BoundaryKind::interface)
      for (int j = boundary_first_node(m, b); j <= boundary_last_node(m, b); ++j) source.interface[std::size_t(j)] = 1;
  source.scratch.resize(std::size_t(std::max(threads, worker_threads(0))));
  for (Scratch& s : source.scratch) {
    s.row_map.assign(std::size_t(n), -1);
    s.column_map.assign(std::size_t(n), -1);
  }

  // The diagonal, for the row scaling: the reciprocal as the dense system
  // forms it (complex_div), so that both scale their rows alike.
  const bool complex_system = arithmetic == SystemArithmetic::complex;
  std::vector<Complex> diagonal(std::size_t(n), Complex{});
#pragma omp parallel for schedule(dynamic, 64) num_threads(threads)
  for (int j = 0; j < n; ++j) {
    const int node[1] = {j};
    Scratch& s = source.scratch[std::size_t(worker_index())];
    if (complex_system) {
      source.raw<Complex>(node, node, {&diagonal[std::size_t(j)], 1}, s);
    } else {
      double value = 0.0;
      source.raw<double>(node, node, {&value, 1}, s);
      diagonal[std::size_t(j)] = complex_make(value, 0.0);
    }
  }
  for (int j = 0; j < n; ++j) {
    const Complex v = diagonal[std::size_t(j)];
    if (!std::isfinite(v.re) || !std::isfinite(v.im)) return {not_finite_row_message(m, j)};
    if (v.re == 0.0 && v.im == 0.0)
      return {row_is_zero(source, j, complex_system) ? zero_row_message(m, j) : zero_diagonal_message(m, j)};
    const Complex r = rhs[std::size_t(j)];
    if (!std::isfinite(r.re) || !std::isfinite(r.im))
      return {"The right-hand side of " + node_text(m, j) + " is not a finite number " +
              "(look at the node's materials, resistivities and element sizes)."};
  }
  if (complex_system) {
    source.complex_row_factor.assign(std::size_t(n), Complex{});
    for (int j = 0; j < n; ++j)
      source.complex_row_factor[std::size_t(j)] = complex_div(complex_make(1.0, 0.0), diagonal[std::size_t(j)]);
  } else {
    source.row_factor.assign(std::size_t(n), 0.0);
    for (int j = 0; j < n; ++j) {
      const double v = diagonal[std::size_t(j)].re;
      source.row_factor[std::size_t(j)] = v / (v * v);
    }
  }

  // Node places and the boxes their entries depend on.
  std::vector<double> point(2 * std::size_t(n)), extent(4 * std::size_t(n));
  for (int j = 0; j < n; ++j) {
    point[2 * std::size_t(j)] = m.node_r[j];
    point[2 * std::size_t(j) + 1] = m.node_z[j];
    double lo[2] = {m.node_r[j], m.node_z[j]}, hi[2] = {m.node_r[j], m.node_z[j]};
    double longest = 0.0;
    for (const int k : {source.element_starting[std::size_t(j)], source.element_ending[std::size_t(j)]}) {
      if (k < 0) continue;
      const RowElement& e = source.all_elements[std::size_t(k)];
      for (const int q : {e.s, e.e}) {
        lo[0] = std::min(lo[0], double(m.node_r[q]));
        lo[1] = std::min(lo[1], double(m.node_z[q]));
        hi[0] = std::max(hi[0], double(m.node_r[q]));
        hi[1] = std::max(hi[1], double(m.node_z[q]));
      }
      longest = std::max(longest, std::hypot(double(m.node_r[e.e]) - m.node_r[e.s], double(m.node_z[e.e]) - m.node_z[e.s]));
    }
    const double margin = arc_bulge_margin * longest;
    extent[4 * std::size_t(j)] = lo[0] - margin;
    extent[4 * std::size_t(j) + 1] = lo[1] - margin;
    extent[4 * std::size_t(j) + 2] = hi[0] + margin;
    extent[4 * std::size_t(j) + 3] = hi[1] + margin;
  }

  CompressionSettings settings;
  settings.accuracy = block_accuracy;
  CompressedSolveSummary& summary = run.compressed_solve;
  summary = {};
  summary.used = true;
  summary.complex_values = complex_system;
  summary.unknowns = n;
  summary.leaf_size = settings.leaf_size;
  summary.eta = settings.eta;
  summary.accuracy = settings.accuracy;
  summary.target_residual = complex_system ? complex_target_residual : target_residual;
  IterativeSolveSettings iteration;
  iteration.relative_residual = summary.target_residual;
  iteration.restart = gmres_restart;
  iteration.max_iterations = gmres_iterations;
  const std::size_t count = std::size_t(n);
  run.charge_density.assign(std::size_t(m.last_node + 5), Complex{});

  if (complex_system) {
    const ComplexBlockEntries entries = [&source](std::span<const int> rows, std::span<const int> columns,
                                                  std::span<Complex> out) { source.scaled(rows, columns, out); };
    const ComplexCompressedMatrix a = build_compressed_matrix(point, extent, entries, settings, run.thread_count);
    describe_matrix(a, summary);
    // One complex right-hand side, scaled as its row.
    summary.right_hand_sides = 1;
    std::vector<Complex> b(count), x(count);
    for (int j = 0; j < n; ++j)
      b[std::size_t(j)] = complex_mul(rhs[std::size_t(j)], source.complex_row_factor[std::size_t(j)]);
    const IterativeSolveOutcome outcome = solve_iteratively(a, b, x, iteration, run.thread_count);
    const CompressedSolveFailure failure = record_outcome(outcome, summary);
    if (!failure.reason.empty()) return failure;
    for (int j = 0; j < n; ++j) run.charge_density[std::size_t(j)] = x[std::size_t(j)];
    return {};
  }

  const BlockEntries entries = [&source](std::span<const int> rows, std::span<const int> columns,
                                         std::span<double> out) { source.scaled(rows, columns, out); };
  const CompressedMatrix a = build_compressed_matrix(point, extent, entries, settings, run.thread_count);
  describe_matrix(a, summary);
  // The real and imaginary parts of the right-hand side (the phases of an
  // a.c. field) as two real systems, the second only where it is not zero.
  bool two = false;
  for (int j = 0; j < n; ++j) two = two || rhs[std::size_t(j)].im != 0.0;
  summary.right_hand_sides = two ? 2 : 1;
  std::vector<double> b(count, 0.0), x_re(count, 0.0), x_im(count, 0.0);
  for (int part = 0; part < summary.right_hand_sides; ++part) {
    for (int j = 0; j < n; ++j)
      b[std::size_t(j)] = (part == 0 ? rhs[std::size_t(j)].re : rhs[std::size_t(j)].im) * source.row_factor[std::size_t(j)];
    const IterativeSolveOutcome outcome = solve_iteratively(a, b, part == 0 ? x_re : x_im, iteration, run.thread_count);
    const CompressedSolveFailure failure = record_outcome(outcome, summary);
    if (!failure.reason.empty()) return failure;
  }
  for (int j = 0; j < n; ++j) run.charge_density[std::size_t(j)] = complex_make(x_re[std::size_t(j)], x_im[std::size_t(j)]);
  return {};
}
