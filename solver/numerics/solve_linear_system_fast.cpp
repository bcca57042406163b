#include "solver/numerics/solve_linear_system_fast.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "solver/base/worker_threads.h"
#include "solver/base/progress.h"
#include "solver/numerics/elimination_vectors.h"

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
// Columns per tile of the pivot rows' exchange and normalisation: the
// panel's pivot rows of one tile (64 x 32 x 16 bytes) stay in the
// first-level cache.
constexpr int tile_columns = 32;
// A work item of the lower update: block_rows rows by block_columns
// columns. The panel's packed pivot rows of a column block (128 x 64 x 32
// bytes) stay in the second-level cache while the threads sweep the rows
// below them, and the item's multipliers (16 x 64 x 16 bytes) in the first
// level while it sweeps the columns: had an item spanned the whole width,
// every block of rows would read all the packed pivot rows from the shared
// cache again, several times the traffic of the matrix itself. Small enough
// for every thread to find items while the rows below a panel are few.
constexpr int block_rows = 16;
constexpr int block_columns = 128;
// Each thread of the elimination should have at least this many rows: the
// steps of a panel synchronise the threads twice, which costs more than the
// work of a small system.
constexpr int rows_per_thread = 100;
// Rows of one register block; its columns are those of two vectors (4
// with AVX2: eight accumulators of two complex values each, which with the
// pivots and multipliers of a step fill the sixteen vector registers
// without spilling; 8 with AVX-512).
constexpr int kernel_rows = 4;

using namespace elimination_vectors;

// Why no fused multiply-add: every entry must come out exactly as the plain
// loop's complex_sub(row[q], complex_mul(f, pivot[q])) rounds it, that is
// fr ur - fi ui and fr ui + fi ur each rounded after every multiplication
// and every addition, then the subtraction rounded. A fused multiply-add
// rounds once where that rounds twice, so it would give other digits than
// the plain loop (and digits that differ between a machine with FMA and one
// without). Nor is it needed for speed: without it, one vector of complex
// updates takes two multiplications (fr u, fi u') and two additions (their
// sum, the subtraction from the entry); the multiplications go to the two
// multiply pipes and the additions to the two separate add pipes of the
// machine (Zen 3 and 4 have both pairs), which then completes a vector per
// cycle, the rate at which a fused kernel's two FMAs per vector keep its
// two FMA pipes busy, leaving the add pipes idle.

FERRIN_ALWAYS_INLINE Doubles4 load_two(const Complex* p) {
  Doubles4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
FERRIN_ALWAYS_INLINE void store_two(Complex* p, Doubles4 v) { std::memcpy(static_cast<void*>(p), &v, sizeof v); }

FERRIN_ALWAYS_INLINE Doubles4 splat(double x) { return Doubles4{x, x, x, x}; }
FERRIN_ALWAYS_INLINE Doubles4 swap_parts(Doubles4 v) { return __builtin_shufflevector(v, v, 1, 0, 3, 2); }

// f * (u0, u1) with each part as complex_mul forms it: re = fr ur - fi ui,
// im = fr ui + fi ur, every operation rounded. u: (ur0, ui0, ur1, ui1),
// swapped: (ui0, ur0, ui1, ur1). The even lanes of the difference and the
// odd lanes of the sum (one addsub instruction where there is one).
FERRIN_ALWAYS_INLINE Doubles4 product_two(Doubles4 fr, Doubles4 fi, Doubles4 u, Doubles4 swapped) {
  const Doubles4 a = fr * u;
  const Doubles4 b = fi * swapped;
  return __builtin_shufflevector(a - b, a + b, 0, 5, 2, 7);
}

// a = complex_sub(a, complex_mul(f, u)), the single entry form.
FERRIN_ALWAYS_INLINE void update_entry(Complex& a, Complex f, Complex u) { a = complex_sub(a, complex_mul(f, u)); }

// a[q] -= f u[q] for q in [0, count), entry by entry as update_entry.
FERRIN_ALWAYS_INLINE void subtract_multiple(Complex* a, Complex f, const Complex* u, int count) {
  const Doubles4 fr = splat(f.re), fi = splat(f.im);
  int q = 0;
  for (; q + 2 <= count; q += 2) {
    const Doubles4 d = load_two(u + q);
    store_two(a + q, load_two(a + q) - product_two(fr, fi, d, swap_parts(d)));
  }
  for (; q < count; ++q) update_entry(a[q], f, u[q]);
}

// The loads and stores of doubles and, beside them, of complex values.
using elimination_vectors::load;
using elimination_vectors::store;
template <class Vec>
FERRIN_ALWAYS_INLINE Vec load(const Complex* p) {
  return load<Vec>(&p->re);
}
template <class Vec>
FERRIN_ALWAYS_INLINE void store(Complex* p, Vec v) {
  std::memcpy(static_cast<void*>(p), &v, sizeof v);
}

// Rows rows[0 .. R) at the columns q .. q + lanes - 1 (two vectors per row)
// receive the updates of `steps` pivot rows in order: row r, step k
// subtracts multiplier m[r * m_stride + k] times pivot row k. u: the packed
// group of these columns of the first step, the next step's 4 x lanes
// doubles further on (see PackedPivots). The multipliers are read one part
// at a time into a whole register.
//
// The product f u is formed as fr u + fi u', u' being u with the parts of
// each value swapped and the new real part negated (-ui, ur): its real
// lanes are fr ur + (-(fi ui)), which is fr ur - fi ui exactly (IEEE
// subtraction is the addition of the negated operand, and negation is
// exact), its imaginary lanes fr ui + fi ur, so each lane is complex_mul's
// part bit for bit, with no shuffle in the loop.
template <int R, Form F>
FERRIN_ALWAYS_INLINE void register_block(Complex* const* rows, int q, const double* u, const Complex* m,
                                         std::size_t m_stride, int steps) {
  static_assert(R >= 1 && R <= kernel_rows);
  using Vec = VectorOf<F>;
  constexpr int L = lanes<Vec>;
  Vec lo[R], hi[R];
  _Pragma("GCC unroll 8") for (int r = 0; r < R; ++r) {
    lo[r] = load<Vec>(rows[r] + q);
    hi[r] = load<Vec>(rows[r] + q + L / 2);
  }
  for (int k = 0; k < steps; ++k) {
    const double* g = u + 4 * L * std::size_t(k);
    const Vec ul = load<Vec>(g), uh = load<Vec>(g + L);
    const Vec sl = load<Vec>(g + 2 * L), sh = load<Vec>(g + 3 * L);
    _Pragma("GCC unroll 8") for (int r = 0; r < R; ++r) {
      const Complex* f = m + std::size_t(r) * m_stride + std::size_t(k);
      const Vec fr = broadcast<F>(&f->re), fi = broadcast<F>(&f->im);
      lo[r] -= fr * ul + fi * sl;
      hi[r] -= fr * uh + fi * sh;
    }
  }
  _Pragma("GCC unroll 8") for (int r = 0; r < R; ++r) {
    store(rows[r] + q, lo[r]);
    store(rows[r] + q + L / 2, hi[r]);
  }
}

// The pivot rows of the steps [first_step, first_step + steps), packed once
// for all the rows below them, from column `origin` on, in groups of
// `group` columns (a register block's width): group j of step
// first_step + k at doubles (j * steps + k) * 4 * group, holding the
// group's values (re, im, ...) and then the same values as (-im, re, ...).
// A register block thus reads its pivots in one stream instead of from
// `steps` rows a whole row stride apart.
struct PackedPivots {
  double* data = nullptr;
  int origin = 0;
  int first_step = 0;
  int steps = 0;
  int group = 4;

  double* at(int q) const {
    return data + (std::size_t((q - origin) / group) * std::size_t(steps)) * 4 * std::size_t(group);
  }
  // The offset of step s within a group's run of steps.
  std::size_t step_offset(int s) const { return std::size_t(s - first_step) * 4 * std::size_t(group); }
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
  std::vector<double> panel_pivot_store;      // right of a panel
  std::vector<double> sub_panel_pivot_store;  // within a panel
  int group = 4;                              // columns per packed group
  LinearSolveOutcome outcome;

  Complex* row(int r) { return a.entries.data() + std::size_t(r) * stride; }
  // Row r's multipliers of the panel that starts at p0. Panels alternate
  // between two halves of the store: the panel ahead is eliminated while
  // the rows below still read the current panel's multipliers.
  Complex* multipliers_of(int p0, int r) {
    const std::size_t half = std::size_t((p0 / panel_width) % 2) * std::size_t(n + 1);
    return multipliers.data() + (half + std::size_t(r)) * panel_width;
  }
  // The pivot rows of the panel [p0, pe), from column pe on.
  PackedPivots panel_pivots(int p0, int pe) { return {panel_pivot_store.data(), pe, p0, pe - p0, group}; }
  // The pivot rows of the sub-panel [s0, s1), from column s1 on.
  PackedPivots sub_panel_pivots(int s0, int s1) {
    return {sub_panel_pivot_store.data(), s1, s0, s1 - s0, group};
  }
};

// re^2 + im^2, as complex_abs forms it under the root.
inline double squared_modulus(Complex v) { return v.re * v.re + v.im * v.im; }

// Step p of the panel [p0, pe) on the panel's own columns: pivot search,
// exchange, normalisation (one thread).
void pivot_step(Elimination& e, int p0, int pe, int p) {
  assert(p0 <= p && p < pe && pe <= e.n && pe - p0 <= panel_width);
  SystemMatrix& a = e.a;
  // The moduli compared are complex_abs's, ties (first row wins) and
  // not-a-numbers included; the root is taken only where the square exceeds
  // the best one so far, since the rounded root is monotonic: a smaller or
  // equal square cannot give a larger modulus.
  int pivot_row = p;
  double best = complex_abs(a.at(p, p));
  double best_square = squared_modulus(a.at(p, p));
  for (int i = p + 1; i <= e.n; ++i) {
    const Complex v = a.at(i, p);
    const double square = squared_modulus(v);
    if (!(square > best_square)) continue;
    const double modulus = complex_abs(v);
    if (modulus > best) {
      best = modulus;
      best_square = square;
      pivot_row = i;
    }
  }
  if (e.outcome.first_singular_column < 0 && !(best > 0.0)) e.outcome.first_singular_column = p;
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

// Row s below step p on the panel's columns [p, pe); the multiplier kept.
FERRIN_ALWAYS_INLINE void eliminate_panel_row(Elimination& e, int p0, int pe, int p, int s) {
  Complex* row = e.row(s);
  const Complex f = row[p];
  e.multipliers_of(p0, s)[p - p0] = f;
  subtract_multiple(row + p, f, e.row(p) + p, pe - p);
}

// The rows below step p of the panel [p0, pe) on the columns [p, pe).
FERRIN_ALWAYS_INLINE void eliminate_panel_rows_body(Elimination& e, int p0, int pe, int p) {
  for (int s = p + 1; s <= e.n; ++s) eliminate_panel_row(e, p0, pe, p, s);
}

// The complete groups of columns [c0, c1) of pivot row s into w
// (c0 - origin a multiple of the group); a register block never reaches a
// column past c1.
void pack_pivot_row(Elimination& e, const PackedPivots& w, int s, int c0, int c1) {
  assert(w.first_step <= s && s < w.first_step + w.steps);
  assert(w.origin <= c0 && (c0 - w.origin) % w.group == 0 && c0 <= c1 && std::size_t(c1) <= e.stride);
  const Complex* u = e.row(s);
  const int g = w.group;
  for (int q = c0; q + g <= c1; q += g) {
    double* out = w.at(q) + w.step_offset(s);
    for (int j = 0; j < g; ++j) {
      out[2 * j] = u[q + j].re;
      out[2 * j + 1] = u[q + j].im;
      out[2 * g + 2 * j] = -u[q + j].im;
      out[2 * g + 2 * j + 1] = u[q + j].re;
    }
  }
}

// a[q] = complex_div(a[q], v) for q in [0, count): the product with the
// conjugate formed lane by lane with the operands in complex_mul's order,
// then divided by |v|^2 formed as complex_div forms it.
FERRIN_ALWAYS_INLINE void divide_by(Complex* a, int count, Complex v) {
  const double d = v.re * v.re + v.im * v.im;
  const Complex c = complex_conj(v);
  const Doubles4 x_factors = {c.re, c.im, c.re, c.im};
  const Doubles4 y_factors = {c.im, c.re, c.im, c.re};
  const Doubles4 divisor = splat(d);
  int q = 0;
  for (; q + 2 <= count; q += 2) {
    const Doubles4 value = load_two(a + q);
    const Doubles4 x = value * x_factors;  // re * c.re, im * c.im per value
    const Doubles4 y = value * y_factors;  // re * c.im, im * c.re per value
    const Doubles4 first = __builtin_shufflevector(x, y, 0, 4, 2, 6);
    const Doubles4 second = __builtin_shufflevector(x, y, 1, 5, 3, 7);
    store_two(a + q, __builtin_shufflevector(first - second, first + second, 0, 5, 2, 7) / divisor);
  }
  for (; q < count; ++q) a[q] = complex_div(a[q], v);
}

// Columns [q0, c1) of rows rows[0 .. count) (fewer than a register block
// spans): entry by entry, the updates of the steps s0 .. s0 + steps - 1 in
// order, row r's multipliers at m + r * panel_width. Kept out of line, in
// the baseline build: inlined into the AVX-512 loops, the compiler would
// fuse the multiplication and addsub of this scalar code into a fused
// multiply-addsub despite -ffp-contract=off (GCC 12 does).
__attribute__((noinline)) void update_remaining_columns(Elimination& e, Complex* const* rows, const Complex* m,
                                                        int count, int s0, int steps, int q0, int c1) {
  for (int q = q0; q < c1; ++q)
    for (int r = 0; r < count; ++r)
      for (int k = 0; k < steps; ++k) update_entry(rows[r][q], m[std::size_t(r) * panel_width + k], e.row(s0 + k)[q]);
}

// divide_by out of line, for the same reason.
__attribute__((noinline)) void divide_row_by(Complex* a, int count, Complex v) { divide_by(a, count, v); }

// Pivot row `row`, columns [c0, c1), receives the updates of the pivot rows
// of the steps s0 .. s0 + steps - 1 in order (already packed into w); m:
// the row's multipliers of those steps. Then the division by its pivot v.
template <Form F>
FERRIN_ALWAYS_INLINE void finish_pivot_row_body(Elimination& e, const PackedPivots& w, Complex* row,
                                                const Complex* m, int s0, int steps, int c0, int c1, Complex v) {
  assert(steps >= 0 && w.first_step <= s0 && s0 + steps <= w.first_step + w.steps);
  assert(w.origin <= c0 && (c0 - w.origin) % w.group == 0 && c0 <= c1 && std::size_t(c1) <= e.stride);
  const std::size_t offset = w.step_offset(s0);
  Complex* const rows[1] = {row};
  int q = c0;
  for (; q + w.group <= c1; q += w.group) register_block<1, F>(rows, q, w.at(q) + offset, m, 0, steps);
  if (q < c1) update_remaining_columns(e, rows, m, 1, s0, steps, q, c1);
  divide_row_by(row + c0, c1 - c0, v);
}

// Rows [r0, r1) below the steps [s0, s1) of the panel that starts at p0,
// columns [c0, c1): every entry receives the updates of those pivot rows in
// pivot order, w holding their packed pivot rows (its first step s0).
template <Form F>
FERRIN_ALWAYS_INLINE void update_lower_tile_body(Elimination& e, const PackedPivots& w, int p0, int s0, int s1,
                                                 int r0, int r1, int c0, int c1) {
  // The steps are the packed ones of one panel; the rows lie below them;
  // the packed groups start at c0 unless the columns are too few for a
  // register block (then all of them are done entry by entry).
  assert(p0 <= s0 && s0 <= s1 && s1 - p0 <= panel_width && w.first_step <= s0 && s1 <= w.first_step + w.steps);
  assert(s1 <= r0 && r0 <= r1 && r1 <= e.n + 1);
  assert(w.origin <= c0 && ((c0 - w.origin) % w.group == 0 || c1 - c0 < w.group) && c0 <= c1 &&
         std::size_t(c1) <= e.stride);
  const int steps = s1 - s0;
  for (int s = r0; s < r1; s += kernel_rows) {
    const int count = std::min(kernel_rows, r1 - s);
    Complex* rows[kernel_rows] = {};
    for (int r = 0; r < count; ++r) rows[r] = e.row(s + r);
    const Complex* m = e.multipliers_of(p0, s) + (s0 - p0);
    int q = c0;
    for (; q + w.group <= c1; q += w.group) {
      switch (count) {
        case 4: register_block<4, F>(rows, q, w.at(q), m, panel_width, steps); break;
        case 3: register_block<3, F>(rows, q, w.at(q), m, panel_width, steps); break;
        case 2: register_block<2, F>(rows, q, w.at(q), m, panel_width, steps); break;
        default: register_block<1, F>(rows, q, w.at(q), m, panel_width, steps); break;
      }
    }
    if (q < c1) update_remaining_columns(e, rows, m, count, s0, steps, q, c1);
  }
}

// The loops above exist in three builds: for the x86-64 baseline (or
// whatever the build targets), for AVX2 and for AVX-512, the one picked when
// the elimination starts, so that a portable build runs at the speed of the
// machine it finds. All are the same source, the same IEEE operations in
// the same order on every value: the results are the same bit for bit.
void eliminate_panel_rows_baseline(Elimination& e, int p0, int pe, int p) { eliminate_panel_rows_body(e, p0, pe, p); }
void finish_pivot_row_baseline(Elimination& e, const PackedPivots& w, Complex* row, const Complex* m, int s0,
                               int steps, int c0, int c1, Complex v) {
  finish_pivot_row_body<Form::baseline>(e, w, row, m, s0, steps, c0, c1, v);
}
void update_lower_tile_baseline(Elimination& e, const PackedPivots& w, int p0, int s0, int s1, int r0, int r1, int c0,
                                int c1) {
  update_lower_tile_body<Form::baseline>(e, w, p0, s0, s1, r0, r1, c0, c1);
}
// AVX-512's eight-double loops in the baseline instruction set, slow: for
// checking those loops on machines without AVX-512.
void finish_pivot_row_eight_doubles(Elimination& e, const PackedPivots& w, Complex* row, const Complex* m, int s0,
                                    int steps, int c0, int c1, Complex v) {
  finish_pivot_row_body<Form::eight_doubles_baseline>(e, w, row, m, s0, steps, c0, c1, v);
}
void update_lower_tile_eight_doubles(Elimination& e, const PackedPivots& w, int p0, int s0, int s1, int r0, int r1,
                                     int c0, int c1) {
  update_lower_tile_body<Form::eight_doubles_baseline>(e, w, p0, s0, s1, r0, r1, c0, c1);
}

#if defined(__x86_64__)
#define FERRIN_X86_PATHS 1
#define FERRIN_AVX2 __attribute__((target("avx2")))
FERRIN_AVX2 void eliminate_panel_rows_avx2(Elimination& e, int p0, int pe, int p) {
  eliminate_panel_rows_body(e, p0, pe, p);
}
FERRIN_AVX2 void finish_pivot_row_avx2(Elimination& e, const PackedPivots& w, Complex* row, const Complex* m, int s0,
                                       int steps, int c0, int c1, Complex v) {
  finish_pivot_row_body<Form::avx2>(e, w, row, m, s0, steps, c0, c1, v);
}
FERRIN_AVX2 void update_lower_tile_avx2(Elimination& e, const PackedPivots& w, int p0, int s0, int s1, int r0,
                                        int r1, int c0, int c1) {
  update_lower_tile_body<Form::avx2>(e, w, p0, s0, s1, r0, r1, c0, c1);
}
// AVX-512: eight-double vectors, register blocks of 4 rows x 8 columns, and
// multipliers broadcast straight from memory (16 of the 32 registers; the
// loop is bound by the multiply and add pipes, not by the registers).
#define FERRIN_AVX512 __attribute__((target("avx512f,avx512vl")))
FERRIN_AVX512 void finish_pivot_row_avx512(Elimination& e, const PackedPivots& w, Complex* row, const Complex* m,
                                           int s0, int steps, int c0, int c1, Complex v) {
  finish_pivot_row_body<Form::avx512>(e, w, row, m, s0, steps, c0, c1, v);
}
FERRIN_AVX512 void update_lower_tile_avx512(Elimination& e, const PackedPivots& w, int p0, int s0, int s1, int r0,
                                            int r1, int c0, int c1) {
  update_lower_tile_body<Form::avx512>(e, w, p0, s0, s1, r0, r1, c0, c1);
}
#endif

// The chosen form of each vector loop, and the width of the packed pivot
// groups its register blocks read.
struct Kernels {
  void (*eliminate_panel_rows)(Elimination&, int, int, int) = eliminate_panel_rows_baseline;
  void (*finish_pivot_row)(Elimination&, const PackedPivots&, Complex*, const Complex*, int, int, int, int,
                           Complex) = finish_pivot_row_baseline;
  void (*update_lower_tile)(Elimination&, const PackedPivots&, int, int, int, int, int, int,
                            int) = update_lower_tile_baseline;
  int group = lanes<Doubles4>;
};

Kernels kernels_for(EliminationKernel kernel) {
  Kernels k;
  if (kernel == EliminationKernel::eight_doubles_portable) {
    k.finish_pivot_row = finish_pivot_row_eight_doubles;
    k.update_lower_tile = update_lower_tile_eight_doubles;
    k.group = lanes<Doubles8>;
    return k;
  }
#if defined(FERRIN_X86_PATHS)
  if (kernel == EliminationKernel::portable) return k;
  if (__builtin_cpu_supports("avx2")) {
    k.eliminate_panel_rows = eliminate_panel_rows_avx2;
    k.finish_pivot_row = finish_pivot_row_avx2;
    k.update_lower_tile = update_lower_tile_avx2;
  }
  if (kernel == EliminationKernel::fastest && __builtin_cpu_supports("avx512f") &&
      __builtin_cpu_supports("avx512vl")) {
    k.finish_pivot_row = finish_pivot_row_avx512;
    k.update_lower_tile = update_lower_tile_avx512;
    k.group = lanes<Doubles8>;
  }
#endif
  (void)kernel;
  return k;
}

// Columns [c0, c1) right of the steps [s0, s1) of the panel that starts at
// p0: the steps' row exchanges in order, then the pivot rows' own updates
// and normalisation (pivot row s receives the updates of the pivot rows
// above it, then is divided by its pivot), each pivot row packed into w as
// it is finished, for the rows after it and below. The pivot rows go in
// blocks of a register block's height: a block first receives the updates
// of the rows above it together, then its own rows in turn.
void exchange_and_normalise_tile(Elimination& e, const Kernels& kernels, const PackedPivots& w, int p0, int s0,
                                 int s1, int c0, int c1) {
  assert(p0 <= s0 && s0 <= s1 && s1 - p0 <= panel_width && w.first_step == s0 && s1 <= w.first_step + w.steps);
  assert(w.origin <= c0 && (c0 - w.origin) % w.group == 0 && c0 <= c1 && std::size_t(c1) <= e.stride);
  for (int p = s0; p < s1; ++p) {
    const int other = e.pivot_rows[std::size_t(p - p0)];
    if (other != p) std::swap_ranges(e.row(p) + c0, e.row(p) + c1, e.row(other) + c0);
  }
  for (int b = s0; b < s1; b += kernel_rows) {
    const int b1 = std::min(b + kernel_rows, s1);
    if (b > s0) kernels.update_lower_tile(e, w, p0, s0, b, b, b1, c0, c1);
    for (int s = b; s < b1; ++s) {
      kernels.finish_pivot_row(e, w, e.row(s), e.multipliers_of(p0, s) + (b - p0), b, s - b, c0, c1,
                               e.pivots[std::size_t(s - p0)]);
      pack_pivot_row(e, w, s, c0, c1);
    }
  }
}

// The panel [p0, pe) on its own columns, on one thread: sub-panels of a few
// steps are eliminated step by step on their own columns, and the rest of
// the panel's columns receive each sub-panel's exchanges and updates as the
// columns right of the panel receive the panel's.
void eliminate_panel(Elimination& e, const Kernels& kernels, int p0, int pe) {
  assert(0 <= p0 && p0 <= pe && pe <= e.n && pe - p0 <= panel_width);
  for (int s0 = p0; s0 < pe; s0 += sub_panel_width) {
    const int s1 = std::min(s0 + sub_panel_width, pe);
    for (int p = s0; p < s1; ++p) {
      pivot_step(e, p0, s1, p);
      kernels.eliminate_panel_rows(e, p0, s1, p);
    }
    if (s1 == pe) break;
    const PackedPivots w = e.sub_panel_pivots(s0, s1);
    exchange_and_normalise_tile(e, kernels, w, p0, s0, s1, s1, pe);
    for (int r0 = s1; r0 <= e.n; r0 += block_rows)
      kernels.update_lower_tile(e, w, p0, s0, s1, r0, std::min(r0 + block_rows, e.n + 1), s1, pe);
  }
}

void back_substitute(const SystemMatrix& a, std::span<Complex> x, int n) {
  assert(n >= 0 && a.stride >= n + 2 && x.size() >= std::size_t(n) + 1);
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
  // Rows 0..n, columns 0..n + 1 (the right-hand side), densities 0..n.
  assert(n >= 0 && a.rows >= n + 1 && a.stride >= n + 2 && x.size() >= std::size_t(n) + 1);
  assert(a.entries.size() >= std::size_t(a.rows) * std::size_t(a.stride));
  Elimination e{a, n, std::size_t(a.stride), {}, {}, {}, {}, {}, 4, LinearSolveOutcome{}};
  const std::size_t rows = std::size_t(n + 1);
  const int last_column = n + 1;  // the right-hand side
  e.multipliers.assign(2 * rows * panel_width, Complex{});
  e.pivot_rows.assign(panel_width, 0);
  e.pivots.assign(panel_width, Complex{});
  const Kernels kernels = kernels_for(kernel);
  e.group = kernels.group;
  const std::size_t group_doubles = 4 * std::size_t(e.group);
  e.panel_pivot_store.assign(std::size_t(last_column / e.group + 1) * panel_width * group_doubles, 0.0);
  e.sub_panel_pivot_store.assign(std::size_t(panel_width / e.group + 1) * sub_panel_width * group_doubles, 0.0);

  [[maybe_unused]] const int team = std::max(1, std::min(worker_threads(threads), (n + 1) / rows_per_thread));
  Progress progress;
  start_progress(progress, "Solving the system", n);
#pragma omp parallel num_threads(team)
  {
    // The panel's own columns, step by step, on one thread: a step needs
    // the whole column before the next can choose its pivot, and a meeting
    // of all threads at every step would cost more than the panel's work.
    // Each later panel is eliminated ahead, by one thread, while the
    // others still update the columns right of it with the panel before.
#pragma omp single
    eliminate_panel(e, kernels, 0, std::min(panel_width, n));
    for (int p0 = 0; p0 < n; p0 += panel_width) {
      const int pe = std::min(p0 + panel_width, n);
      const int next_end = std::min(pe + panel_width, n);  // the panel ahead: [pe, next_end)
      const PackedPivots w = e.panel_pivots(p0, pe);
      // Right of the panel: tiles of columns, each on its own.
      const int tiles = (last_column + 1 - pe + tile_columns - 1) / tile_columns;
#pragma omp for schedule(dynamic, 1)
      for (int t = 0; t < tiles; ++t) {
        const int c0 = pe + t * tile_columns;
        exchange_and_normalise_tile(e, kernels, w, p0, p0, pe, c0, std::min(c0 + tile_columns, last_column + 1));
      }
      // The columns of the panel ahead first, on all threads; then that
      // panel itself on one thread while the others update the rest.
      const int lower_rows = n + 1 - pe;
      const int blocks = (lower_rows + block_rows - 1) / block_rows;
      if (next_end > pe) {
#pragma omp for schedule(dynamic, 1)
        for (int b = 0; b < blocks; ++b) {
          const int r0 = pe + b * block_rows;
          kernels.update_lower_tile(e, w, p0, p0, pe, r0, std::min(r0 + block_rows, n + 1), pe, next_end);
        }
#pragma omp single nowait
        eliminate_panel(e, kernels, pe, next_end);
      }
      // Column block by column block, so that the threads working at the
      // same time share the same packed pivot rows.
      const int first_column = next_end > pe ? next_end : pe;
      const int column_blocks = (last_column + 1 - first_column + block_columns - 1) / block_columns;
#pragma omp for schedule(dynamic, 1)
      for (int item = 0; item < blocks * column_blocks; ++item) {
        const int r0 = pe + (item % blocks) * block_rows;
        const int c0 = first_column + (item / blocks) * block_columns;
        kernels.update_lower_tile(e, w, p0, p0, pe, r0, std::min(r0 + block_rows, n + 1), c0,
                                  std::min(c0 + block_columns, last_column + 1));
      }
#pragma omp master
      advance_progress(progress, pe - p0);
    }
  }
  finish_progress(progress);

  LinearSolveOutcome outcome = e.outcome;
  outcome.last_pivot_modulus = complex_abs(a.at(n, n));
  if (!(outcome.last_pivot_modulus >= smallest_last_pivot)) {
    if (outcome.first_singular_column < 0 && !(outcome.last_pivot_modulus > 0.0)) outcome.first_singular_column = n;
    return outcome;
  }
  back_substitute(a, x, n);
  outcome.solved = true;
  return outcome;
}
