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
// Columns (complex) per tile of the pivot rows' exchange and normalisation:
// the panel's pivot rows of one tile (64 x 32 x 8 bytes) stay in the
// first-level cache.
constexpr int tile_columns = 32;
// Rows per work item of the lower update: the item's widened multipliers
// (8 x 65 x 64 bytes) stay in the first-level cache while the item sweeps
// the whole width.
constexpr int block_rows = 8;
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

// A multiplier widened to double once, for the many updates it makes, and
// stored four times over: the register block reads it as a whole vector,
// which measured faster than splatting one double into a register for
// every two complex products.
struct alignas(32) WideMultiplier {
  double re[4] = {};
  double im[4] = {};
};

FERRIN_ALWAYS_INLINE Doubles4 load_four(const double* p) {
  Doubles4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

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
// multiplier[r][k] times pivot row k. The widened pivot rows of columns
// q, q + 1 start at u, those of q + 2, q + 3 at u + u_pair (four doubles per
// step); the multipliers of row r at m + r * m_stride.
template <int R>
FERRIN_ALWAYS_INLINE void register_block(Complex* const* rows, int q, const double* u, std::size_t u_pair,
                                  const WideMultiplier* m, std::size_t m_stride, int steps) {
  Floats4 lo[R], hi[R];
  _Pragma("GCC unroll 8") for (int r = 0; r < R; ++r) {
    lo[r] = load_two(rows[r] + q);
    hi[r] = load_two(rows[r] + q + 2);
  }
  for (int k = 0; k < steps; ++k) {
    const Doubles4 dl = load_four(u + 4 * std::size_t(k));
    const Doubles4 dh = load_four(u + u_pair + 4 * std::size_t(k));
    const Doubles4 sl = __builtin_shufflevector(dl, dl, 1, 0, 3, 2);
    const Doubles4 sh = __builtin_shufflevector(dh, dh, 1, 0, 3, 2);
    _Pragma("GCC unroll 8") for (int r = 0; r < R; ++r) {
      const WideMultiplier& f = m[std::size_t(r) * m_stride + std::size_t(k)];
      const Doubles4 fr = load_four(f.re), fi = load_four(f.im);
      lo[r] -= product_two(fr, fi, dl, sl);
      hi[r] -= product_two(fr, fi, dh, sh);
    }
  }
  _Pragma("GCC unroll 8") for (int r = 0; r < R; ++r) {
    store_two(rows[r] + q, lo[r]);
    store_two(rows[r] + q + 2, hi[r]);
  }
}

FERRIN_ALWAYS_INLINE void register_block_of(int count, Complex* const* rows, int q, const double* u, std::size_t u_pair,
                                     const WideMultiplier* m, std::size_t m_stride, int steps) {
  switch (count) {
    case 4: register_block<4>(rows, q, u, u_pair, m, m_stride, steps); break;
    case 3: register_block<3>(rows, q, u, u_pair, m, m_stride, steps); break;
    case 2: register_block<2>(rows, q, u, u_pair, m, m_stride, steps); break;
    default: register_block<1>(rows, q, u, u_pair, m, m_stride, steps); break;
  }
}

// Two complex values of a pivot row in double: (re, im, re, im).
struct alignas(32) WidePair {
  double v[4] = {};
};

// The widened multipliers of a block of rows and steps: row s, step k of
// the block at data[(s - first_row) * stride + k]. The stride is one more
// than the block's steps, so that the rows of a register block, read side
// by side, fall in different sets of the first-level cache (a stride of
// whole pages would put them all in one).
struct WideMultipliers {
  WideMultiplier* data = nullptr;
  std::size_t stride = 0;
  int first_row = 0;

  WideMultiplier* of(int s) const { return data + std::size_t(s - first_row) * stride; }
};

// The pivot rows of the steps [first_step, first_step + steps), widened to
// double once for all the rows below them, from column `origin` on: the
// columns origin + 2j and origin + 2j + 1 of step first_step + k are pair
// j * steps + k, so that a register block reads its pivots in one stream.
struct WidePivots {
  WidePair* data = nullptr;
  int origin = 0;
  int first_step = 0;
  int steps = 0;

  WidePair* pairs_of(int q) const { return data + std::size_t((q - origin) / 2) * std::size_t(steps); }
  const double* at(int q) const { return pairs_of(q)->v; }
  std::size_t pair_stride() const { return 4 * std::size_t(steps); }
};

// The state of the elimination shared by the threads. Each panel's buffers
// are filled before the threads read them; the panel ahead, eliminated
// while the others still update with the current one, writes its own half
// of the multipliers, the pivot lists and the sub-panel pivots, none of
// which the current panel's lower update reads, and only its own columns.
struct Elimination {
  SystemMatrix& a;
  int n = 0;
  std::size_t stride = 0;
  // Multipliers of a panel: row s, step k at s * panel_width + k (row s by
  // its position at the end of the panel), in one of two halves.
  std::vector<Complex> multipliers;
  std::vector<int> pivot_rows;  // per step of the panel: the row exchanged with the step's row
  std::vector<Complex> pivots;  // per step of the panel: the pivot value v
  std::vector<WidePair> panel_pivot_store;                 // right of a panel
  std::vector<WidePair> sub_panel_pivot_store;             // within a panel
  LinearSolveOutcome outcome;

  Complex* row(int r) { return a.entries.data() + std::size_t(r) * stride; }
  // Row r's multipliers of the panel that starts at p0. Panels alternate
  // between two halves of the store: the panel ahead is eliminated while
  // the rows below still widen the current panel's multipliers.
  Complex* multipliers_of(int p0, int r) {
    const std::size_t half = std::size_t((p0 / panel_width) % 2) * std::size_t(n + 1);
    return multipliers.data() + (half + std::size_t(r)) * panel_width;
  }
  // The pivot rows of the panel [p0, pe), from column pe on.
  WidePivots panel_pivots(int p0, int pe) { return {panel_pivot_store.data(), pe, p0, pe - p0}; }
  // The pivot rows of the sub-panel [s0, s1), from column s1 on.
  WidePivots sub_panel_pivots(int s0, int s1) { return {sub_panel_pivot_store.data(), s1, s0, s1 - s0}; }
};

// re^2 + im^2 in double, as complex_abs forms it under the root.
inline double squared_modulus(Complex v) { return double(v.re) * double(v.re) + double(v.im) * double(v.im); }

// Step p of the panel [p0, pe) on the panel's own columns: pivot search,
// exchange, normalisation (one thread).
void pivot_step(Elimination& e, int p0, int pe, int p) {
  SystemMatrix& a = e.a;
  // The moduli compared are complex_abs's float roundings, ties included;
  // the root is taken only where the squared modulus exceeds the best one
  // so far, since a smaller or equal square cannot give a larger modulus.
  int pivot_row = p;
  float best = complex_abs(a.at(p, p));
  double best_square = squared_modulus(a.at(p, p));
  for (int i = p + 1; i <= e.n; ++i) {
    const Complex v = a.at(i, p);
    const double square = squared_modulus(v);
    if (!(square > best_square)) continue;
    const float modulus = complex_abs(v);
    if (modulus > best) {
      best = modulus;
      best_square = square;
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
    std::swap_ranges(e.multipliers_of(p0, p), e.multipliers_of(p0, p) + k, e.multipliers_of(p0, pivot_row));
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
  e.multipliers_of(p0, s)[p - p0] = f;
  subtract_multiple(row + p, f, e.row(p) + p, pe - p);
}

// The complete pairs of columns [c0, c1) of pivot row s into w (c0 - origin
// even); a register block never reaches a column past c1.
void widen_pivot_row(Elimination& e, const WidePivots& w, int s, int c0, int c1) {
  const Complex* u = e.row(s);
  const std::size_t k = std::size_t(s - w.first_step);
  for (int q = c0; q + 2 <= c1; q += 2)
    w.pairs_of(q)[k] = {{double(u[q].re), double(u[q].im), double(u[q + 1].re), double(u[q + 1].im)}};
}

// a[q] = complex_div(a[q], v) for q in [0, count): the product with the
// conjugate formed lane by lane with the operands in complex_mul's order,
// rounded to float, then divided in double by |v|^2 rounded to float.
FERRIN_ALWAYS_INLINE void divide_by(Complex* a, int count, Complex v) {
  const float d = static_cast<float>(double(v.re) * double(v.re) + double(v.im) * double(v.im));
  const Complex c = complex_conj(v);
  const Doubles4 x_factors = {double(c.re), double(c.im), double(c.re), double(c.im)};
  const Doubles4 y_factors = {double(c.im), double(c.re), double(c.im), double(c.re)};
  const Doubles4 divisor = splat(double(d));
  int q = 0;
  for (; q + 2 <= count; q += 2) {
    const Doubles4 value = __builtin_convertvector(load_two(a + q), Doubles4);
    const Doubles4 x = value * x_factors;  // re * c.re, im * c.im per value
    const Doubles4 y = value * y_factors;  // re * c.im, im * c.re per value
    const Doubles4 first = __builtin_shufflevector(x, y, 0, 4, 2, 6);
    const Doubles4 second = __builtin_shufflevector(x, y, 1, 5, 3, 7);
    const Floats4 product =
        __builtin_convertvector(__builtin_shufflevector(first - second, first + second, 0, 5, 2, 7), Floats4);
    store_two(a + q, __builtin_convertvector(__builtin_convertvector(product, Doubles4) / divisor, Floats4));
  }
  for (; q < count; ++q) a[q] = complex_div(a[q], v);
}

// Pivot row `row`, columns [c0, c1), receives the updates of the pivot rows
// of the steps s0 .. s0 + steps - 1 in order (already widened into w); m:
// the row's multipliers of those steps. The register block of one row, with
// the few compact multipliers splatted: forming wide ones for a row and at
// most three steps measured slower.
FERRIN_ALWAYS_INLINE void update_pivot_row(Elimination& e, const WidePivots& w, Complex* row, const Complex* m,
                                           int s0, int steps, int c0, int c1) {
  const std::size_t offset = 4 * std::size_t(s0 - w.first_step);
  int q = c0;
  for (; q + kernel_columns <= c1; q += kernel_columns) {
    Floats4 lo = load_two(row + q), hi = load_two(row + q + 2);
    const double* u = w.at(q) + offset;
    const std::size_t u_pair = w.pair_stride();
    for (int k = 0; k < steps; ++k) {
      const Doubles4 dl = load_four(u + 4 * std::size_t(k));
      const Doubles4 dh = load_four(u + u_pair + 4 * std::size_t(k));
      const Doubles4 sl = __builtin_shufflevector(dl, dl, 1, 0, 3, 2);
      const Doubles4 sh = __builtin_shufflevector(dh, dh, 1, 0, 3, 2);
      const Doubles4 fr = splat(m[k].re), fi = splat(m[k].im);
      lo -= product_two(fr, fi, dl, sl);
      hi -= product_two(fr, fi, dh, sh);
    }
    store_two(row + q, lo);
    store_two(row + q + 2, hi);
  }
  for (; q < c1; ++q)
    for (int k = 0; k < steps; ++k) update_entry(row[q], m[k], e.row(s0 + k)[q]);
}

// Pivot row `row` at columns [c0, c1): the updates of the steps s0 ..
// s0 + steps - 1, then the division by its pivot v.
FERRIN_MACHINE_CLONES void finish_pivot_row(Elimination& e, const WidePivots& w, Complex* row, const Complex* m,
                                            int s0, int steps, int c0, int c1, Complex v) {
  update_pivot_row(e, w, row, m, s0, steps, c0, c1);
  divide_by(row + c0, c1 - c0, v);
}

// The multipliers of the steps [s0, s1) of the panel that starts at p0 in
// double, rows [r0, r1), into m (step s0 first).
void widen_multipliers(Elimination& e, const WideMultipliers& m, int p0, int s0, int s1, int r0, int r1) {
  for (int s = r0; s < r1; ++s) {
    const Complex* compact = e.multipliers_of(p0, s) + (s0 - p0);
    WideMultiplier* w = m.of(s);
    for (int k = 0; k < s1 - s0; ++k)
      for (int lane = 0; lane < 4; ++lane) {
        w[k].re[lane] = double(compact[k].re);
        w[k].im[lane] = double(compact[k].im);
      }
  }
}

// Columns of a lower tile that do not fill a register block: entry by entry,
// the same updates in the same order.
void update_remaining_columns(Elimination& e, const WideMultipliers& m, Complex* const* rows, int s, int count,
                              int s0, int s1, int q0, int c1) {
  for (int q = q0; q < c1; ++q)
    for (int r = 0; r < count; ++r) {
      const WideMultiplier* f = m.of(s + r);
      for (int k = s0; k < s1; ++k)
        update_entry(rows[r][q], Complex{float(f[k - s0].re[0]), float(f[k - s0].im[0])}, e.row(k)[q]);
    }
}

// Rows [r0, r1) below the steps [s0, s1), columns [c0, c1): every entry
// receives the updates of those pivot rows in pivot order. m holds the
// steps' wide multipliers of these rows (step s0 first), w their pivot rows.
FERRIN_MACHINE_CLONES void update_lower_tile(Elimination& e, const WidePivots& w, const WideMultipliers& m, int s0,
                                             int s1, int r0, int r1, int c0, int c1) {
  const int steps = s1 - s0;
  for (int s = r0; s < r1; s += kernel_rows) {
    const int count = std::min(kernel_rows, r1 - s);
    Complex* rows[kernel_rows] = {};
    for (int r = 0; r < count; ++r) rows[r] = e.row(s + r);
    int q = c0;
    for (; q + kernel_columns <= c1; q += kernel_columns)
      register_block_of(count, rows, q, w.at(q), w.pair_stride(), m.of(s), m.stride, steps);
    update_remaining_columns(e, m, rows, s, count, s0, s1, q, c1);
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
FERRIN_FMA_INLINE void register_block_fma(Complex* const* rows, int q, const double* u, std::size_t u_pair,
                                          const WideMultiplier* m, std::size_t m_stride, int steps) {
  __m128 lo[R], hi[R];
  _Pragma("GCC unroll 8") for (int r = 0; r < R; ++r) {
    lo[r] = load_two_fma(rows[r] + q);
    hi[r] = load_two_fma(rows[r] + q + 2);
  }
  for (int k = 0; k < steps; ++k) {
    const __m256d dl = _mm256_load_pd(u + 4 * std::size_t(k));
    const __m256d dh = _mm256_load_pd(u + u_pair + 4 * std::size_t(k));
    const __m256d sl = _mm256_permute_pd(dl, 0x5);
    const __m256d sh = _mm256_permute_pd(dh, 0x5);
    _Pragma("GCC unroll 8") for (int r = 0; r < R; ++r) {
      const WideMultiplier* f = m + std::size_t(r) * m_stride + std::size_t(k);
      const __m256d fr = _mm256_load_pd(f->re), fi = _mm256_load_pd(f->im);
      lo[r] = _mm_sub_ps(lo[r], product_two_fma(fr, fi, dl, sl));
      hi[r] = _mm_sub_ps(hi[r], product_two_fma(fr, fi, dh, sh));
    }
  }
  _Pragma("GCC unroll 8") for (int r = 0; r < R; ++r) {
    store_two_fma(rows[r] + q, lo[r]);
    store_two_fma(rows[r] + q + 2, hi[r]);
  }
}

// As update_lower_tile.
__attribute__((target("avx2,fma"))) void update_lower_tile_fma(Elimination& e, const WidePivots& w,
                                                                const WideMultipliers& m, int s0, int s1, int r0,
                                                                int r1, int c0, int c1) {
  const int steps = s1 - s0;
  const std::size_t u_pair = w.pair_stride();
  for (int s = r0; s < r1; s += kernel_rows) {
    const int count = std::min(kernel_rows, r1 - s);
    Complex* rows[kernel_rows] = {};
    for (int r = 0; r < count; ++r) rows[r] = e.row(s + r);
    const WideMultiplier* f = m.of(s);
    int q = c0;
    for (; q + kernel_columns <= c1; q += kernel_columns) {
      switch (count) {
        case 4: register_block_fma<4>(rows, q, w.at(q), u_pair, f, m.stride, steps); break;
        case 3: register_block_fma<3>(rows, q, w.at(q), u_pair, f, m.stride, steps); break;
        case 2: register_block_fma<2>(rows, q, w.at(q), u_pair, f, m.stride, steps); break;
        default: register_block_fma<1>(rows, q, w.at(q), u_pair, f, m.stride, steps); break;
      }
    }
    update_remaining_columns(e, m, rows, s, count, s0, s1, q, c1);
  }
}

bool machine_has_fma() {
  static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return has;
}
#endif

// The lower update with the fastest form the machine offers (or the
// portable one when asked).
void update_lower_tile_best(Elimination& e, const WidePivots& w, const WideMultipliers& m, int s0, int s1, int r0,
                            int r1, int c0, int c1, EliminationKernel kernel) {
#if defined(FERRIN_FMA_PATH)
  if (kernel == EliminationKernel::fastest && machine_has_fma()) {
    update_lower_tile_fma(e, w, m, s0, s1, r0, r1, c0, c1);
    return;
  }
#endif
  (void)kernel;
  update_lower_tile(e, w, m, s0, s1, r0, r1, c0, c1);
}

// A thread's widened multipliers of one block of rows.
using BlockMultipliers = std::vector<WideMultiplier>;

BlockMultipliers make_block_multipliers() { return BlockMultipliers(std::size_t(block_rows) * (panel_width + 1)); }

// Rows [r0, r1) (at most block_rows), columns [c0, c1), receive the updates
// of the steps [s0, s1) of the panel that starts at p0; the rows'
// multipliers are widened into the calling thread's buffer first, where
// they stay in cache for the whole width.
void update_row_block(Elimination& e, const WidePivots& w, BlockMultipliers& buffer, int p0, int s0, int s1, int r0,
                      int r1, int c0, int c1, EliminationKernel kernel) {
  const WideMultipliers m{buffer.data(), std::size_t(s1 - s0 + 1), r0};
  widen_multipliers(e, m, p0, s0, s1, r0, r1);
  update_lower_tile_best(e, w, m, s0, s1, r0, r1, c0, c1, kernel);
}

// Columns [c0, c1) right of the steps [s0, s1) of the panel that starts at
// p0: the steps' row exchanges in order, then the pivot rows' own updates
// and normalisation (pivot row s receives the updates of the pivot rows
// above it, then is divided by its pivot), each pivot row widened into w
// as it is finished, for the rows after it and below. The pivot rows go in
// blocks of a register block's height: a block first receives the updates
// of the rows above it together, then its own rows in turn.
void exchange_and_normalise_tile(Elimination& e, const WidePivots& w, BlockMultipliers& buffer, int p0, int s0,
                                 int s1, int c0, int c1, EliminationKernel kernel) {
  for (int p = s0; p < s1; ++p) {
    const int other = e.pivot_rows[std::size_t(p - p0)];
    if (other != p) std::swap_ranges(e.row(p) + c0, e.row(p) + c1, e.row(other) + c0);
  }
  for (int b = s0; b < s1; b += kernel_rows) {
    const int b1 = std::min(b + kernel_rows, s1);
    if (b > s0) update_row_block(e, w, buffer, p0, s0, b, b, b1, c0, c1, kernel);
    for (int s = b; s < b1; ++s) {
      Complex* row = e.row(s);
      finish_pivot_row(e, w, row, e.multipliers_of(p0, s) + (b - p0), b, s - b, c0, c1, e.pivots[std::size_t(s - p0)]);
      widen_pivot_row(e, w, s, c0, c1);
    }
  }
}

// The panel [p0, pe) on its own columns, on one thread: sub-panels of a few
// steps are eliminated step by step on their own columns, and the rest of
// the panel's columns receive each sub-panel's exchanges and updates as the
// columns right of the panel receive the panel's.
void eliminate_panel(Elimination& e, int p0, int pe, BlockMultipliers& buffer, EliminationKernel kernel) {
  for (int s0 = p0; s0 < pe; s0 += sub_panel_width) {
    const int s1 = std::min(s0 + sub_panel_width, pe);
    for (int p = s0; p < s1; ++p) {
      pivot_step(e, p0, s1, p);
      for (int s = p + 1; s <= e.n; ++s) eliminate_panel_row(e, p0, s1, p, s);
    }
    if (s1 == pe) break;
    const WidePivots w = e.sub_panel_pivots(s0, s1);
    exchange_and_normalise_tile(e, w, buffer, p0, s0, s1, s1, pe, kernel);
    for (int r0 = s1; r0 <= e.n; r0 += block_rows)
      update_row_block(e, w, buffer, p0, s0, s1, r0, std::min(r0 + block_rows, e.n + 1), s1, pe, kernel);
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

LinearSolveOutcome solve_linear_system_fast(SystemMatrix& a, std::span<Complex> x, int n, int threads,
                                            EliminationKernel kernel) {
  Elimination e{a, n, std::size_t(a.stride), {}, {}, {}, {}, {}, LinearSolveOutcome{}};
  const std::size_t rows = std::size_t(n + 1);
  const int last_column = n + 1;  // the right-hand side
  e.multipliers.assign(2 * rows * panel_width, Complex{});
  e.pivot_rows.assign(panel_width, 0);
  e.pivots.assign(panel_width, Complex{});
  e.panel_pivot_store.assign(std::size_t(last_column / 2 + 1) * panel_width, WidePair{});
  e.sub_panel_pivot_store.assign(std::size_t(panel_width / 2 + 1) * sub_panel_width, WidePair{});

  [[maybe_unused]] const int team = std::max(1, std::min(worker_threads(threads), (n + 1) / rows_per_thread));
  Progress progress;
  start_progress(progress, "Solving the system", n);
#pragma omp parallel num_threads(team)
  {
    BlockMultipliers buffer = make_block_multipliers();
    // The panel's own columns, step by step, on one thread: a step needs
    // the whole column before the next can choose its pivot, and a meeting
    // of all threads at every step would cost more than the panel's work.
    // Each later panel is eliminated ahead, by one thread, while the
    // others still update the columns right of it with the panel before.
#pragma omp single
    eliminate_panel(e, 0, std::min(panel_width, n), buffer, kernel);
    for (int p0 = 0; p0 < n; p0 += panel_width) {
      const int pe = std::min(p0 + panel_width, n);
      const int next_end = std::min(pe + panel_width, n);  // the panel ahead: [pe, next_end)
      const WidePivots w = e.panel_pivots(p0, pe);
      // Right of the panel: tiles of columns, each on its own.
      const int tiles = (last_column + 1 - pe + tile_columns - 1) / tile_columns;
#pragma omp for schedule(static)
      for (int t = 0; t < tiles; ++t) {
        const int c0 = pe + t * tile_columns;
        exchange_and_normalise_tile(e, w, buffer, p0, p0, pe, c0, std::min(c0 + tile_columns, last_column + 1), kernel);
      }
      // The columns of the panel ahead first, on all threads; then that
      // panel itself on one thread while the others update the rest.
      const int lower_rows = n + 1 - pe;
      const int blocks = (lower_rows + block_rows - 1) / block_rows;
      if (next_end > pe) {
#pragma omp for schedule(dynamic, 1)
        for (int b = 0; b < blocks; ++b) {
          const int r0 = pe + b * block_rows;
          update_row_block(e, w, buffer, p0, p0, pe, r0, std::min(r0 + block_rows, n + 1), pe, next_end, kernel);
        }
#pragma omp single nowait
        eliminate_panel(e, pe, next_end, buffer, kernel);
      }
      const int first_column = next_end > pe ? next_end : pe;
#pragma omp for schedule(dynamic, 1)
      for (int b = 0; b < blocks; ++b) {
        const int r0 = pe + b * block_rows;
        update_row_block(e, w, buffer, p0, p0, pe, r0, std::min(r0 + block_rows, n + 1), first_column,
                         last_column + 1, kernel);
      }
#pragma omp master
      advance_progress(progress, pe - p0);
    }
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
