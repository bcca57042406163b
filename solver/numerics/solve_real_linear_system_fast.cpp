#include "solver/numerics/solve_real_linear_system_fast.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "solver/base/progress.h"
#include "solver/base/worker_threads.h"
#include "solver/numerics/elimination_vectors.h"
#include "solver/numerics/solve_real_linear_system.h"

// The vector helpers below live in this file only and are inlined: the
// warning that their calling convention depends on the instruction set does
// not concern them.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

// Pivot steps per panel: the lower rows are read and written once per panel.
// One thread takes 64 (each panel eliminated right after its own columns
// are updated); a team 128, since the lower rows' traffic, which its
// threads share, then halves (measured on 15 cores: 13 % less time at
// 16,000 nodes, 4 to 10 % at 4000 to 8000; on one thread 128 was 8 %
// slower).
constexpr int panel_width = 64;
constexpr int team_panel_width = 128;
constexpr int widest_panel = std::max(panel_width, team_panel_width);
// Columns per tile of the pivot rows' exchange, update and normalisation.
constexpr int tile_columns = 256;
// A work item of the lower update: the packed pivot rows of its columns
// (64 x 256 x 8 bytes) stay in the second-level cache while it sweeps its
// rows, and its rows' multipliers (64 x 64 x 8 bytes) in the first level.
constexpr int block_rows = 64;
constexpr int block_columns = 256;
// Each thread should have at least this many rows: the panel steps
// synchronise the threads, which costs more than a small system's work.
constexpr int rows_per_thread = 100;
// Rows of one register block (two vectors of columns each): a 6-row
// block's 12 sums, the two pivot vectors and the multiplier fill 15 of the
// 16 AVX2 registers without spilling; 8 rows use 19 of AVX-512's 32.
template <class Vec>
constexpr int kernel_rows = sizeof(Vec) == 32 ? 6 : 8;
constexpr int most_kernel_rows = 8;

using namespace elimination_vectors;

struct RealElimination {
  double* a = nullptr;
  std::size_t stride = 0;
  int n = 0;
  int last = 0;                  // the last right-hand-side column
  int group = 8;                 // columns per packed group (two vectors)
  std::vector<int> pivot_rows;   // per step of the panel: the row exchanged with the step's row
  std::vector<double> pivots;    // per step of the panel: the pivot value
  std::vector<double> packed;    // the panel's pivot rows right of it, in groups
  LinearSolveOutcome outcome;

  double* row(int r) const { return a + std::size_t(r) * stride; }
  // Group of columns [q, q + group) (q - pe a multiple of group) of the
  // panel's pivot rows: steps one after the other, group values each.
  double* packed_at(int pe, int steps, int q) {
    return packed.data() + std::size_t((q - pe) / group) * std::size_t(steps) * std::size_t(group);
  }
};

// Steps [s0, s1) of the panel that starts at p0, on the columns [s0, s1),
// step by step as the plain loop: each step's row exchange over the panel's
// columns up to s1 (the earlier steps' multipliers travel with their rows;
// the columns from s1 on are exchanged when they are updated), the
// multipliers kept below the pivots. The steps' exchanges and pivots go
// into `steps` (indexed from s0) and into the panel's record in `e`.
void eliminate_steps(RealElimination& e, RealElimination& steps, int p0, int s0, int s1) {
  for (int p = s0; p < s1; ++p) {
    int pivot_row = p;
    double best = std::fabs(e.row(p)[p]);
    for (int i = p + 1; i <= e.n; ++i) {
      const double modulus = std::fabs(e.row(i)[p]);
      if (modulus > best) {
        best = modulus;
        pivot_row = i;
      }
    }
    if (e.outcome.first_singular_column < 0 && !(best > 0.0)) e.outcome.first_singular_column = p;
    e.pivot_rows[std::size_t(p - p0)] = pivot_row;
    steps.pivot_rows[std::size_t(p - s0)] = pivot_row;
    if (pivot_row != p) std::swap_ranges(e.row(p) + p0, e.row(p) + s1, e.row(pivot_row) + p0);
    double* pivot = e.row(p);
    const double v = pivot[p];
    e.pivots[std::size_t(p - p0)] = v;
    steps.pivots[std::size_t(p - s0)] = v;
    for (int q = p; q < s1; ++q) pivot[q] = divide_as_complex(pivot[q], v);
    for (int s = p + 1; s <= e.n; ++s) {
      double* r = e.row(s);
      const double f = r[p];
      for (int q = p + 1; q < s1; ++q) r[q] = r[q] - f * pivot[q];
    }
  }
}

// Columns [c0, c1) right of the panel [p0, pe): its row exchanges in
// order, then each pivot row the updates of the pivot rows above it and its
// division by its pivot, then the pivot rows packed for the lower update.
FERRIN_ALWAYS_INLINE void finish_pivot_rows_body(RealElimination& e, int p0, int pe, int c0, int c1) {
  for (int p = p0; p < pe; ++p) {
    const int other = e.pivot_rows[std::size_t(p - p0)];
    if (other != p) std::swap_ranges(e.row(p) + c0, e.row(p) + c1, e.row(other) + c0);
  }
  for (int p = p0; p < pe; ++p) {
    double* r = e.row(p);
    for (int k = p0; k < p; ++k) {
      const double f = r[k];
      const double* u = e.row(k);
      for (int q = c0; q < c1; ++q) r[q] = r[q] - f * u[q];
    }
    const double v = e.pivots[std::size_t(p - p0)];
    const double square = v * v;
    for (int q = c0; q < c1; ++q) r[q] = (r[q] * v) / square;  // divide_as_complex
  }
  const int steps = pe - p0, g = e.group;
  for (int q = c0; q + g <= c1; q += g) {
    double* out = e.packed_at(pe, steps, q);
    for (int k = 0; k < steps; ++k) std::memcpy(out + std::size_t(k) * g, e.row(p0 + k) + q, sizeof(double) * g);
  }
}

// Rows rows[0 .. R), columns [q, q + 2 lanes): the updates of `steps`
// pivot rows in order, row r's multiplier of step k at rows[r][p0 + k].
template <int R, Form F>
FERRIN_ALWAYS_INLINE void register_block(double* const* rows, int q, const double* u, int p0, int steps) {
  using Vec = VectorOf<F>;
  constexpr int L = lanes<Vec>;
  // Unrolled, so that the sums stay in registers.
  Vec lo[R], hi[R];
  _Pragma("GCC unroll 8") for (int r = 0; r < R; ++r) {
    lo[r] = load<Vec>(rows[r] + q);
    hi[r] = load<Vec>(rows[r] + q + L);
  }
  for (int k = 0; k < steps; ++k) {
    const Vec ul = load<Vec>(u + std::size_t(k) * 2 * L), uh = load<Vec>(u + std::size_t(k) * 2 * L + L);
    _Pragma("GCC unroll 8") for (int r = 0; r < R; ++r) {
      const Vec f = broadcast<F>(&rows[r][p0 + k]);
      lo[r] = lo[r] - f * ul;
      hi[r] = hi[r] - f * uh;
    }
  }
  _Pragma("GCC unroll 8") for (int r = 0; r < R; ++r) {
    store(rows[r] + q, lo[r]);
    store(rows[r] + q + L, hi[r]);
  }
}

// Rows [r0, r1) below the panel [p0, pe), columns [c0, c1) (c0 - pe a
// multiple of the group): every entry the panel's updates in pivot order.
template <Form F>
FERRIN_ALWAYS_INLINE void update_lower_body(RealElimination& e, int p0, int pe, int r0, int r1, int c0, int c1) {
  using Vec = VectorOf<F>;
  const int steps = pe - p0;
  const int g = 2 * lanes<Vec>;
  for (int s = r0; s < r1; s += kernel_rows<Vec>) {
    const int count = std::min(kernel_rows<Vec>, r1 - s);
    double* rows[most_kernel_rows] = {};
    for (int r = 0; r < count; ++r) rows[r] = e.row(s + r);
    int q = c0;
    for (; q + g <= c1; q += g) {
      const double* u = e.packed_at(pe, steps, q);
      switch (count) {
        case 8:
          if constexpr (kernel_rows<Vec> >= 8) register_block<8, F>(rows, q, u, p0, steps);
          break;
        case 7:
          if constexpr (kernel_rows<Vec> >= 7) register_block<7, F>(rows, q, u, p0, steps);
          break;
        case 6: register_block<6, F>(rows, q, u, p0, steps); break;
        case 5: register_block<5, F>(rows, q, u, p0, steps); break;
        case 4: register_block<4, F>(rows, q, u, p0, steps); break;
        case 3: register_block<3, F>(rows, q, u, p0, steps); break;
        case 2: register_block<2, F>(rows, q, u, p0, steps); break;
        default: register_block<1, F>(rows, q, u, p0, steps); break;
      }
    }
    for (int r = 0; r < count; ++r)
      for (int k = p0; k < pe; ++k) {
        const double f = rows[r][k];
        const double* u = e.row(k);
        for (int c = q; c < c1; ++c) rows[r][c] = rows[r][c] - f * u[c];
      }
  }
}

// The loops above for the build's baseline, AVX2 and AVX-512: the same
// IEEE operations in the same order on every value, so the same bits.
void finish_pivot_rows_baseline(RealElimination& e, int p0, int pe, int c0, int c1) {
  finish_pivot_rows_body(e, p0, pe, c0, c1);
}
void update_lower_baseline(RealElimination& e, int p0, int pe, int r0, int r1, int c0, int c1) {
  update_lower_body<Form::baseline>(e, p0, pe, r0, r1, c0, c1);
}
// AVX-512's eight-double loop in the baseline instruction set, slow: for
// checking that loop on machines without AVX-512.
void update_lower_eight_doubles(RealElimination& e, int p0, int pe, int r0, int r1, int c0, int c1) {
  update_lower_body<Form::eight_doubles_baseline>(e, p0, pe, r0, r1, c0, c1);
}
#if defined(__x86_64__)
#define FERRIN_X86_PATHS 1
__attribute__((target("avx2"))) void finish_pivot_rows_avx2(RealElimination& e, int p0, int pe, int c0, int c1) {
  finish_pivot_rows_body(e, p0, pe, c0, c1);
}
__attribute__((target("avx2"))) void update_lower_avx2(RealElimination& e, int p0, int pe, int r0, int r1, int c0,
                                                       int c1) {
  update_lower_body<Form::avx2>(e, p0, pe, r0, r1, c0, c1);
}
__attribute__((target("avx512f"))) void finish_pivot_rows_avx512(RealElimination& e, int p0, int pe, int c0,
                                                                 int c1) {
  finish_pivot_rows_body(e, p0, pe, c0, c1);
}
__attribute__((target("avx512f"))) void update_lower_avx512(RealElimination& e, int p0, int pe, int r0, int r1,
                                                            int c0, int c1) {
  update_lower_body<Form::avx512>(e, p0, pe, r0, r1, c0, c1);
}
#endif

struct RealKernels {
  void (*finish_pivot_rows)(RealElimination&, int, int, int, int) = finish_pivot_rows_baseline;
  void (*update_lower)(RealElimination&, int, int, int, int, int, int) = update_lower_baseline;
  int group = 2 * lanes<Doubles4>;
};

RealKernels real_kernels_for(EliminationKernel kernel) {
  RealKernels k;
  if (kernel == EliminationKernel::eight_doubles_portable) {
    k.update_lower = update_lower_eight_doubles;
    k.group = 2 * lanes<Doubles8>;
    return k;
  }
#if defined(FERRIN_X86_PATHS)
  if (kernel == EliminationKernel::portable) return k;
  if (__builtin_cpu_supports("avx2")) {
    k.finish_pivot_rows = finish_pivot_rows_avx2;
    k.update_lower = update_lower_avx2;
  }
  if (kernel == EliminationKernel::fastest && __builtin_cpu_supports("avx512f")) {
    k.finish_pivot_rows = finish_pivot_rows_avx512;
    k.update_lower = update_lower_avx512;
    k.group = 2 * lanes<Doubles8>;
  }
#endif
  (void)kernel;
  return k;
}

// The panel [p0, pe) on its own columns (one thread), in steps of a packed
// group's width: each group of steps is eliminated on its own columns, then
// its exchanges, pivot rows and updates are carried to the rest of the
// panel by the vector loops. Every entry receives the same updates in the
// same order as in the plain loop, so the same bits; but a step no longer
// sweeps all the panel's columns of every row below, and the panel, the
// one serial part of the elimination, costs far less.
void eliminate_panel(RealElimination& e, const RealKernels& kernels, RealElimination& steps, int p0, int pe) {
  for (int s0 = p0; s0 < pe; s0 += kernels.group) {
    const int s1 = std::min(s0 + kernels.group, pe);
    eliminate_steps(e, steps, p0, s0, s1);
    if (s1 == pe) break;
    kernels.finish_pivot_rows(steps, s0, s1, s1, pe);
    kernels.update_lower(steps, s0, s1, s1, e.n + 1, s1, pe);
  }
}

// Each thread's candidate for a pivot step, for the team's panel.
struct PivotCandidates {
  std::vector<double> modulus;  // per thread: the largest modulus among its rows
  std::vector<int> row;         // per thread: the first of its rows with it, -1 for none
};

// The panel [p0, pe) on its own columns by the whole team, step by step as
// the plain loop; called by every thread of the parallel region. Each
// thread keeps one slice of the panel's rows for all its steps (a slice
// stays in its thread's cache: a panel worked by one thread while the
// others update the matrix fetches every row from their caches, and was
// most of the elimination's time on many cores), searches and updates it;
// one thread exchanges and divides the pivot row.
void eliminate_panel_together(RealElimination& e, PivotCandidates& candidates, int p0, int pe) {
  const int thread = worker_index(), threads = team_size();
  const long long count = e.n + 1 - p0;
  const int lo = p0 + int(count * thread / threads), hi = p0 + int(count * (thread + 1) / threads);
  for (int p = p0; p < pe; ++p) {
    // The plain loop's search over this thread's rows: the slice that holds
    // row p starts from it, a later slice from below every modulus (so that
    // its first largest value stands, and a not-a-number never wins).
    double best = -1.0;
    int pivot_row = -1;
    int i = std::max(lo, p);
    if (i == p && i < hi) {
      best = std::fabs(e.row(p)[p]);
      pivot_row = p;
      ++i;
    }
    for (; i < hi; ++i) {
      const double modulus = std::fabs(e.row(i)[p]);
      if (modulus > best) {
        best = modulus;
        pivot_row = i;
      }
    }
    candidates.modulus[std::size_t(thread)] = best;
    candidates.row[std::size_t(thread)] = pivot_row;
#pragma omp barrier
#pragma omp single
    {
      // The slices in row order: the first with rows from p on holds row p.
      int chosen = -1;
      double top = 0.0;
      for (int t = 0; t < threads; ++t) {
        const int r = candidates.row[std::size_t(t)];
        if (r < 0) continue;
        if (chosen < 0 || candidates.modulus[std::size_t(t)] > top) {
          chosen = r;
          top = candidates.modulus[std::size_t(t)];
        }
      }
      if (e.outcome.first_singular_column < 0 && !(top > 0.0)) e.outcome.first_singular_column = p;
      e.pivot_rows[std::size_t(p - p0)] = chosen;
      if (chosen != p) std::swap_ranges(e.row(p) + p0, e.row(p) + pe, e.row(chosen) + p0);
      double* pivot = e.row(p);
      const double v = pivot[p];
      e.pivots[std::size_t(p - p0)] = v;
      for (int q = p; q < pe; ++q) pivot[q] = divide_as_complex(pivot[q], v);
    }
    const double* pivot = e.row(p);
    for (int r = std::max(lo, p + 1); r < hi; ++r) {
      double* row = e.row(r);
      const double f = row[p];
      for (int q = p + 1; q < pe; ++q) row[q] = row[q] - f * pivot[q];
    }
  }
#pragma omp barrier
}

// The pivot rows of the panel [p0, pe) on every column right of it, in
// tiles shared among the threads of the team that calls it.
void finish_pivot_rows_shared(RealElimination& e, const RealKernels& kernels, int p0, int pe) {
  const int tiles = (e.last + 1 - pe + tile_columns - 1) / tile_columns;
#pragma omp for schedule(dynamic, 1)
  for (int t = 0; t < tiles; ++t) {
    const int c0 = pe + t * tile_columns;
    kernels.finish_pivot_rows(e, p0, pe, c0, std::min(c0 + tile_columns, e.last + 1));
  }
}

// The rows below the panel [p0, pe), columns [c0, c1) (c0 - pe a multiple
// of the group), in work items shared among the threads of the team that
// calls it.
void update_lower_shared(RealElimination& e, const RealKernels& kernels, int p0, int pe, int c0, int c1) {
  const int blocks = (e.n + 1 - pe + block_rows - 1) / block_rows;
  const int column_blocks = (c1 - c0 + block_columns - 1) / block_columns;
#pragma omp for schedule(dynamic, 1)
  for (int item = 0; item < blocks * column_blocks; ++item) {
    const int r0 = pe + (item % blocks) * block_rows;
    const int q0 = c0 + (item / blocks) * block_columns;
    kernels.update_lower(e, p0, pe, r0, std::min(r0 + block_rows, e.n + 1), q0, std::min(q0 + block_columns, c1));
  }
}

}  // namespace

LinearSolveOutcome solve_real_linear_system_fast(SystemMatrix& a, std::span<Complex> x, int n, int rhs_columns,
                                                 int threads, EliminationKernel kernel) {
  assert(a.is_real() && n >= 0 && a.rows >= n + 1 && (rhs_columns == 1 || rhs_columns == 2));
  assert(a.stride >= n + 1 + rhs_columns && x.size() >= std::size_t(n) + 1);
  RealElimination e;
  e.a = a.real_entries.data();
  e.stride = std::size_t(a.stride);
  e.n = n;
  e.last = n + rhs_columns;
  const RealKernels kernels = real_kernels_for(kernel);
  e.group = kernels.group;
  e.pivot_rows.assign(widest_panel, 0);
  e.pivots.assign(widest_panel, 0.0);
  e.packed.assign(std::size_t(e.last + 1) * widest_panel + std::size_t(e.group) * widest_panel, 0.0);
  // The panel's own groups of steps: the same matrix, their own exchanges,
  // pivots and packed rows (the other threads read the panel before's).
  RealElimination steps;
  steps.a = e.a;
  steps.stride = e.stride;
  steps.n = e.n;
  steps.last = e.last;
  steps.group = e.group;
  steps.pivot_rows.assign(std::size_t(e.group), 0);
  steps.pivots.assign(std::size_t(e.group), 0.0);
  steps.packed.assign(std::size_t(e.group) * std::size_t(panel_width + e.group), 0.0);

  [[maybe_unused]] const int team = std::max(1, std::min(worker_threads(threads), (n + 1) / rows_per_thread));
  Progress progress;
  start_progress(progress, "Solving the system", n);
  if (team > 1) {
    // Many threads: each panel by the whole team, then its pivot rows and
    // the update of every row below it.
    PivotCandidates candidates{std::vector<double>(std::size_t(team)), std::vector<int>(std::size_t(team))};
#pragma omp parallel num_threads(team)
    for (int p0 = 0; p0 < n; p0 += team_panel_width) {
      const int pe = std::min(p0 + team_panel_width, n);
      eliminate_panel_together(e, candidates, p0, pe);
      finish_pivot_rows_shared(e, kernels, p0, pe);
      update_lower_shared(e, kernels, p0, pe, pe, e.last + 1);
#pragma omp master
      advance_progress(progress, pe - p0);
    }
  } else {
    // One thread: each panel after the first eliminated right after the
    // update of its own columns, while they are in the cache, and before
    // that of the columns beyond.
    eliminate_panel(e, kernels, steps, 0, std::min(panel_width, n));
    for (int p0 = 0; p0 < n; p0 += panel_width) {
      const int pe = std::min(p0 + panel_width, n);
      const int next_end = std::min(pe + panel_width, n);  // the panel ahead: [pe, next_end)
      finish_pivot_rows_shared(e, kernels, p0, pe);
      update_lower_shared(e, kernels, p0, pe, pe, next_end);
      if (next_end > pe) eliminate_panel(e, kernels, steps, pe, next_end);
      update_lower_shared(e, kernels, p0, pe, next_end, e.last + 1);
      advance_progress(progress, pe - p0);
    }
  }
  finish_progress(progress);
  return finish_real_solve(a, x, n, rhs_columns, e.outcome);
}
