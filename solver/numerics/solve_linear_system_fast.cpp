#include "solver/numerics/solve_linear_system_fast.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "solver/numerics/worker_threads.h"
#include "solver/run/progress.h"

// The vector helpers below live in this file only and are inlined: the
// warning that their calling convention depends on the instruction set does
// not concern them.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

// Pivot steps per panel: the lower rows are read and written once per
// panel, and the panel's own columns are eliminated step by step.
constexpr int panel_width = 64;
// Steps per sub-panel: the panel is itself eliminated in blocks of steps.
constexpr int sub_panel_width = 16;
// Columns (complex) per tile of the lower update: the panel's pivot rows of
// one tile (64 x 32 x 8 bytes) stay in the first-level cache.
constexpr int tile_columns = 32;
// Rows per work item of the lower update.
constexpr int block_rows = 16;
// Each thread of the elimination should have at least this many rows: the
// steps of a panel synchronise the threads twice, which costs more than the
// work of a small system.
constexpr int rows_per_thread = 100;
// One register block: 4 rows x 4 complex columns.
constexpr int kernel_rows = 4;
constexpr int kernel_columns = 4;

// Four doubles / four floats (two complex values) in one vector register.
// Written with the compiler's vector types so that any target gets vector
// instructions; the arithmetic of each lane is the plain IEEE operation.
using Doubles4 = double __attribute__((vector_size(32)));
// The vector helpers are inlined into the loops that use them, so that each
// loop below is compiled for the instruction sets of its clones.
#define FERRIN_ALWAYS_INLINE inline __attribute__((always_inline))
// The loops of the elimination exist twice, for the x86-64 baseline and
// for AVX2, and the machine picks one when the program starts: a portable
// build runs at the speed of the machine it finds. Both compute the same
// IEEE operations in the same order (no contraction into FMA), so the
// results are the same bit for bit.
#if defined(__x86_64__) && !defined(__AVX2__) && !defined(__SANITIZE_ADDRESS__)
#define FERRIN_MACHINE_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define FERRIN_MACHINE_CLONES
#endif
using Floats4 = float __attribute__((vector_size(16)));

FERRIN_ALWAYS_INLINE Floats4 load_two(const Complex* p) {
  Floats4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
FERRIN_ALWAYS_INLINE void store_two(Complex* p, Floats4 v) { std::memcpy(static_cast<void*>(p), &v, sizeof v); }

// f * (u0, u1) with each part as complex_mul forms it: re = fr ur - fi ui,
// im = fr ui + fi ur in double, rounded to float. u: (ur0, ui0, ur1, ui1) in
// double, swapped: (ui0, ur0, ui1, ur1).
FERRIN_ALWAYS_INLINE Floats4 product_two(Doubles4 fr, Doubles4 fi, Doubles4 u, Doubles4 swapped) {
  const Doubles4 a = fr * u;
  const Doubles4 b = fi * swapped;
  const Doubles4 difference = a - b;
  const Doubles4 sum = a + b;
  return __builtin_convertvector(__builtin_shufflevector(difference, sum, 0, 5, 2, 7), Floats4);
}

FERRIN_ALWAYS_INLINE Doubles4 splat(float x) { return Doubles4{double(x), double(x), double(x), double(x)}; }
FERRIN_ALWAYS_INLINE Doubles4 splat(double x) { return Doubles4{x, x, x, x}; }

// A multiplier widened to double once, for the many updates it makes.
struct WideMultiplier {
  double re = 0.0;
  double im = 0.0;
};

// a = complex_sub(a, complex_mul(f, u)), the single entry form.
FERRIN_ALWAYS_INLINE void update_entry(Complex& a, Complex f, Complex u) { a = complex_sub(a, complex_mul(f, u)); }

// a[q] -= f u[q] for q in [0, count), entry by entry as update_entry.
FERRIN_ALWAYS_INLINE void subtract_multiple(Complex* a, Complex f, const Complex* u, int count) {
  const Doubles4 fr = splat(f.re), fi = splat(f.im);
  int q = 0;
  for (; q + 2 <= count; q += 2) {
    const Doubles4 d = __builtin_convertvector(load_two(u + q), Doubles4);
    const Doubles4 s = __builtin_shufflevector(d, d, 1, 0, 3, 2);
    store_two(a + q, load_two(a + q) - product_two(fr, fi, d, s));
  }
  for (; q < count; ++q) update_entry(a[q], f, u[q]);
}

// Rows s0 .. s0 + R - 1 (pointers rows[r]) at columns q .. q + 3 receive the
// updates of `steps` pivot rows in order: row r, step k subtracts
// multiplier[r][k] times pivot row k. Pivot row k starts at u + k * u_stride;
// the multipliers of row r at m + r * m_stride.
template <int R>
FERRIN_ALWAYS_INLINE void register_block(Complex* const* rows, int q, const Complex* u, std::size_t u_stride,
                                  const WideMultiplier* m, std::size_t m_stride, int steps) {
  Floats4 lo[R], hi[R];
  for (int r = 0; r < R; ++r) {
    lo[r] = load_two(rows[r] + q);
    hi[r] = load_two(rows[r] + q + 2);
  }
  for (int k = 0; k < steps; ++k) {
    const Complex* pivot = u + std::size_t(k) * u_stride + q;
    const Doubles4 dl = __builtin_convertvector(load_two(pivot), Doubles4);
    const Doubles4 dh = __builtin_convertvector(load_two(pivot + 2), Doubles4);
    const Doubles4 sl = __builtin_shufflevector(dl, dl, 1, 0, 3, 2);
    const Doubles4 sh = __builtin_shufflevector(dh, dh, 1, 0, 3, 2);
    for (int r = 0; r < R; ++r) {
      const WideMultiplier f = m[std::size_t(r) * m_stride + std::size_t(k)];
      const Doubles4 fr = splat(f.re), fi = splat(f.im);
      lo[r] -= product_two(fr, fi, dl, sl);
      hi[r] -= product_two(fr, fi, dh, sh);
    }
  }
  for (int r = 0; r < R; ++r) {
    store_two(rows[r] + q, lo[r]);
    store_two(rows[r] + q + 2, hi[r]);
  }
}

FERRIN_ALWAYS_INLINE void register_block_of(int count, Complex* const* rows, int q, const Complex* u, std::size_t u_stride,
                                     const WideMultiplier* m, std::size_t m_stride, int steps) {
  switch (count) {
    case 4: register_block<4>(rows, q, u, u_stride, m, m_stride, steps); break;
    case 3: register_block<3>(rows, q, u, u_stride, m, m_stride, steps); break;
    case 2: register_block<2>(rows, q, u, u_stride, m, m_stride, steps); break;
    default: register_block<1>(rows, q, u, u_stride, m, m_stride, steps); break;
  }
}

// The state of the elimination shared by the threads.
struct Elimination {
  SystemMatrix& a;
  int n = 0;
  std::size_t stride = 0;
  // Multipliers of the current panel: row s, step k at s * panel_width + k
  // (row s by its position at the end of the panel).
  std::vector<Complex> multipliers;
  std::vector<WideMultiplier> wide_multipliers;  // the same in double, for the rows below the panel
  std::vector<int> pivot_rows;   // per step of the panel: the row exchanged with the step's row
  std::vector<Complex> pivots;   // per step of the panel: the pivot value v
  LinearSolveOutcome outcome;

  Complex* row(int r) { return a.entries.data() + std::size_t(r) * stride; }
  Complex* multipliers_of(int r) { return multipliers.data() + std::size_t(r) * panel_width; }
  WideMultiplier* wide_multipliers_of(int r) { return wide_multipliers.data() + std::size_t(r) * panel_width; }
};

// Step p of the panel [p0, pe) on the panel's own columns: pivot search,
// exchange, normalisation (one thread).
void pivot_step(Elimination& e, int p0, int pe, int p) {
  SystemMatrix& a = e.a;
  int pivot_row = p;
  float best = complex_abs(a.at(p, p));
  for (int i = p + 1; i <= e.n; ++i) {
    const float modulus = complex_abs(a.at(i, p));
    if (modulus > best) {
      best = modulus;
      pivot_row = i;
    }
  }
  if (e.outcome.first_singular_column < 0 && !(best > 0.0f)) e.outcome.first_singular_column = p;
  const int k = p - p0;
  e.pivot_rows[std::size_t(k)] = pivot_row;
  if (pivot_row != p) {
    Complex* upper = e.row(p);
    Complex* lower = e.row(pivot_row);
    for (int q = p; q < pe; ++q) std::swap(upper[q], lower[q]);
    // The multipliers travel with their rows.
    std::swap_ranges(e.multipliers_of(p), e.multipliers_of(p) + k, e.multipliers_of(pivot_row));
  }
  Complex* pivot = e.row(p);
  const Complex v = pivot[p];
  e.pivots[std::size_t(k)] = v;
  for (int q = p; q < pe; ++q) pivot[q] = complex_div(pivot[q], v);
}

// Rows below p on the panel's columns [p, pe); the multiplier kept.
FERRIN_MACHINE_CLONES void eliminate_panel_row(Elimination& e, int p0, int pe, int p, int s) {
  Complex* row = e.row(s);
  const Complex f = row[p];
  e.multipliers_of(s)[p - p0] = f;
  subtract_multiple(row + p, f, e.row(p) + p, pe - p);
}

// Columns [c0, c1) right of the steps [s0, s1) of the panel that starts at
// p0: the steps' row exchanges in order, then the pivot rows' own updates
// and normalisation (pivot row s receives the updates of the pivot rows
// above it, then is divided by its pivot).
FERRIN_MACHINE_CLONES void exchange_and_normalise_tile(Elimination& e, int p0, int s0, int s1, int c0, int c1) {
  const int width = c1 - c0;
  for (int p = s0; p < s1; ++p) {
    const int other = e.pivot_rows[std::size_t(p - p0)];
    if (other != p) std::swap_ranges(e.row(p) + c0, e.row(p) + c1, e.row(other) + c0);
  }
  for (int s = s0; s < s1; ++s) {
    Complex* row = e.row(s);
    const Complex* m = e.multipliers_of(s);
    for (int k = s0; k < s; ++k) subtract_multiple(row + c0, m[k - p0], e.row(k) + c0, width);
    const Complex v = e.pivots[std::size_t(s - p0)];
    for (int q = c0; q < c1; ++q) row[q] = complex_div(row[q], v);
  }
}

// The multipliers of the steps [s0, s1) in double, rows [r0, r1).
void widen_multipliers(Elimination& e, int p0, int s0, int s1, int r0, int r1) {
  for (int s = r0; s < r1; ++s) {
    const Complex* m = e.multipliers_of(s);
    WideMultiplier* w = e.wide_multipliers_of(s);
    for (int k = s0 - p0; k < s1 - p0; ++k) w[k] = {double(m[k].re), double(m[k].im)};
  }
}

// Rows [r0, r1) below the steps [s0, s1) of the panel that starts at p0,
// columns [c0, c1): every entry receives the updates of those pivot rows in
// pivot order. The wide multipliers of the steps must be formed.
FERRIN_MACHINE_CLONES void update_lower_tile(Elimination& e, int p0, int s0, int s1, int r0, int r1, int c0,
                                             int c1) {
  const int steps = s1 - s0;
  const Complex* u = e.row(s0);
  for (int s = r0; s < r1; s += kernel_rows) {
    const int count = std::min(kernel_rows, r1 - s);
    Complex* rows[kernel_rows] = {};
    for (int r = 0; r < count; ++r) rows[r] = e.row(s + r);
    int q = c0;
    for (; q + kernel_columns <= c1; q += kernel_columns)
      register_block_of(count, rows, q, u, e.stride, e.wide_multipliers_of(s) + (s0 - p0), panel_width, steps);
    for (; q < c1; ++q)
      for (int r = 0; r < count; ++r) {
        const Complex* m = e.multipliers_of(s + r);
        for (int k = s0; k < s1; ++k) update_entry(rows[r][q], m[k - p0], e.row(k)[q]);
      }
  }
}

#if defined(__x86_64__)
// The lower update once more for machines with AVX2 and FMA, chosen when
// the program runs. A product of two floats is exact in double, so
// fr * u -/+ fi * swapped formed by one fused multiply-add with a single
// rounding gives the very double that the multiplication followed by the
// subtraction or addition gives: the results are the same bit for bit.
#define FERRIN_FMA_PATH 1
#define FERRIN_FMA_INLINE inline __attribute__((always_inline, target("avx2,fma")))

FERRIN_FMA_INLINE __m128 load_two_fma(const Complex* p) { return _mm_loadu_ps(reinterpret_cast<const float*>(p)); }
FERRIN_FMA_INLINE void store_two_fma(Complex* p, __m128 v) { _mm_storeu_ps(reinterpret_cast<float*>(p), v); }

// As product_two: even lanes fr ur - fi ui, odd lanes fr ui + fi ur, in
// double, rounded to float.
FERRIN_FMA_INLINE __m128 product_two_fma(__m256d fr, __m256d fi, __m256d u, __m256d swapped) {
  return _mm256_cvtpd_ps(_mm256_fmaddsub_pd(fr, u, _mm256_mul_pd(fi, swapped)));
}

// As register_block, the same updates in the same order.
template <int R>
FERRIN_FMA_INLINE void register_block_fma(Complex* const* rows, int q, const Complex* u, std::size_t u_stride,
                                          const WideMultiplier* m, std::size_t m_stride, int steps) {
  __m128 lo[R], hi[R];
  for (int r = 0; r < R; ++r) {
    lo[r] = load_two_fma(rows[r] + q);
    hi[r] = load_two_fma(rows[r] + q + 2);
  }
  for (int k = 0; k < steps; ++k) {
    const Complex* pivot = u + std::size_t(k) * u_stride + q;
    const __m256d dl = _mm256_cvtps_pd(load_two_fma(pivot));
    const __m256d dh = _mm256_cvtps_pd(load_two_fma(pivot + 2));
    const __m256d sl = _mm256_permute_pd(dl, 0x5);
    const __m256d sh = _mm256_permute_pd(dh, 0x5);
    for (int r = 0; r < R; ++r) {
      const WideMultiplier* f = m + std::size_t(r) * m_stride + std::size_t(k);
      const __m256d fr = _mm256_broadcast_sd(&f->re), fi = _mm256_broadcast_sd(&f->im);
      lo[r] = _mm_sub_ps(lo[r], product_two_fma(fr, fi, dl, sl));
      hi[r] = _mm_sub_ps(hi[r], product_two_fma(fr, fi, dh, sh));
    }
  }
  for (int r = 0; r < R; ++r) {
    store_two_fma(rows[r] + q, lo[r]);
    store_two_fma(rows[r] + q + 2, hi[r]);
  }
}

// As update_lower_tile.
__attribute__((target("avx2,fma"))) void update_lower_tile_fma(Elimination& e, int p0, int s0, int s1, int r0,
                                                                int r1, int c0, int c1) {
  const int steps = s1 - s0;
  const Complex* u = e.row(s0);
  for (int s = r0; s < r1; s += kernel_rows) {
    const int count = std::min(kernel_rows, r1 - s);
    Complex* rows[kernel_rows] = {};
    for (int r = 0; r < count; ++r) rows[r] = e.row(s + r);
    const WideMultiplier* m = e.wide_multipliers_of(s) + (s0 - p0);
    int q = c0;
    for (; q + kernel_columns <= c1; q += kernel_columns) {
      switch (count) {
        case 4: register_block_fma<4>(rows, q, u, e.stride, m, panel_width, steps); break;
        case 3: register_block_fma<3>(rows, q, u, e.stride, m, panel_width, steps); break;
        case 2: register_block_fma<2>(rows, q, u, e.stride, m, panel_width, steps); break;
        default: register_block_fma<1>(rows, q, u, e.stride, m, panel_width, steps); break;
      }
    }
    for (; q < c1; ++q)
      for (int r = 0; r < count; ++r) {
        const Complex* mr = e.multipliers_of(s + r);
        for (int k = s0; k < s1; ++k) update_entry(rows[r][q], mr[k - p0], e.row(k)[q]);
      }
  }
}

bool machine_has_fma() {
  static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return has;
}
#endif

// The lower update with the fastest form the machine offers.
void update_lower_tile_best(Elimination& e, int p0, int s0, int s1, int r0, int r1, int c0, int c1) {
#if defined(FERRIN_FMA_PATH)
  if (machine_has_fma()) {
    update_lower_tile_fma(e, p0, s0, s1, r0, r1, c0, c1);
    return;
  }
#endif
  update_lower_tile(e, p0, s0, s1, r0, r1, c0, c1);
}

// The panel [p0, pe) on its own columns, on one thread: sub-panels of a few
// steps are eliminated step by step on their own columns, and the rest of
// the panel's columns receive each sub-panel's exchanges and updates as the
// columns right of the panel receive the panel's.
void eliminate_panel(Elimination& e, int p0, int pe) {
  for (int s0 = p0; s0 < pe; s0 += sub_panel_width) {
    const int s1 = std::min(s0 + sub_panel_width, pe);
    for (int p = s0; p < s1; ++p) {
      pivot_step(e, p0, s1, p);
      for (int s = p + 1; s <= e.n; ++s) eliminate_panel_row(e, p0, s1, p, s);
    }
    if (s1 == pe) break;
    exchange_and_normalise_tile(e, p0, s0, s1, s1, pe);
    widen_multipliers(e, p0, s0, s1, s1, e.n + 1);
    update_lower_tile_best(e, p0, s0, s1, s1, e.n + 1, s1, pe);
  }
}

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

LinearSolveOutcome solve_linear_system_fast(SystemMatrix& a, std::span<Complex> x, int n, int threads) {
  Elimination e{a, n, std::size_t(a.stride), {}, {}, {}, {}, LinearSolveOutcome{}};
  e.multipliers.assign(std::size_t(n + 1) * panel_width, Complex{});
  e.wide_multipliers.assign(std::size_t(n + 1) * panel_width, WideMultiplier{});
  e.pivot_rows.assign(panel_width, 0);
  e.pivots.assign(panel_width, Complex{});
  const int last_column = n + 1;  // the right-hand side

  [[maybe_unused]] const int team = std::max(1, std::min(worker_threads(threads), (n + 1) / rows_per_thread));
  Progress progress;
  start_progress(progress, "Solving the system", n);
#pragma omp parallel num_threads(team)
  for (int p0 = 0; p0 < n; p0 += panel_width) {
    const int pe = std::min(p0 + panel_width, n);
    // The panel's own columns, step by step, on one thread: a step needs
    // the whole column before the next can choose its pivot, and a meeting
    // of all threads at every step would cost more than the panel's work
    // (much more on a busy machine, where every meeting waits for the
    // slowest thread to be scheduled).
#pragma omp single
    eliminate_panel(e, p0, pe);
    // Right of the panel: tiles of columns, each on its own.
    const int tiles = (last_column + 1 - pe + tile_columns - 1) / tile_columns;
#pragma omp for schedule(static)
    for (int t = 0; t < tiles; ++t) {
      const int c0 = pe + t * tile_columns;
      exchange_and_normalise_tile(e, p0, p0, pe, c0, std::min(c0 + tile_columns, last_column + 1));
    }
#pragma omp for schedule(static)
    for (int s = pe; s <= n; ++s) widen_multipliers(e, p0, p0, pe, s, s + 1);
    const int lower_rows = n + 1 - pe;
    const int blocks = (lower_rows + block_rows - 1) / block_rows;
#pragma omp for schedule(dynamic, 1)
    for (int item = 0; item < blocks * tiles; ++item) {
      const int r0 = pe + (item % blocks) * block_rows;
      const int c0 = pe + (item / blocks) * tile_columns;
      update_lower_tile_best(e, p0, p0, pe, r0, std::min(r0 + block_rows, n + 1), c0,
                        std::min(c0 + tile_columns, last_column + 1));
    }
#pragma omp master
    advance_progress(progress, pe - p0);
  }
  finish_progress(progress);

  LinearSolveOutcome outcome = e.outcome;
  outcome.last_pivot_modulus = complex_abs(a.at(n, n));
  if (!(outcome.last_pivot_modulus >= smallest_last_pivot)) {
    if (outcome.first_singular_column < 0 && !(outcome.last_pivot_modulus > 0.0f)) outcome.first_singular_column = n;
    return outcome;
  }
  back_substitute(a, x, n);
  outcome.solved = true;
  return outcome;
}
