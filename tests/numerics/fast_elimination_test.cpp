// The blocked, vectorised and threaded elimination against the plain loop:
// every entry of the reduced matrix, every density and the outcome must be
// the same bit for bit, for random systems (which exchange rows at almost
// every step), for systems whose pivots fail, and for assembled systems, in
// both forms of the inner loops and on several thread counts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "solver/numerics/solve_linear_system.h"
#include "solver/numerics/solve_linear_system_fast.h"
#include "solver/run/compute_boundary_geometry.h"
#include "solver/run/read_iteration_inputs.h"
#include "solver/run/set_up_and_solve.h"
#include "tests/support/stage_run_setup.h"
#include "tests/support/test_support.h"

namespace {

std::uint64_t bits(double v) {
  std::uint64_t b = 0;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Bit for bit, except that any not-a-number matches any other: IEEE
// arithmetic leaves the sign of a not-a-number result open (x + y with two
// of them gives either operand's), and the compiler may order the operands
// of a commutative operation either way in the plain loop and in the
// vector loops alike.
bool same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || bits(a) == bits(b); }
bool same(Complex a, Complex b) { return same(a.re, b.re) && same(a.im, b.im); }

// Both eliminations on copies of `m` (rows 0..n, right-hand side in column
// n + 1); every reduced entry, density and outcome field compared by bits.
// Returns the plain loop's outcome.
LinearSolveOutcome expect_identical_solves(const SystemMatrix& m, int n, int threads, const std::string& name,
                                           EliminationKernel kernel = EliminationKernel::fastest) {
  SystemMatrix plain = m, fast = m;
  std::vector<Complex> x_plain(std::size_t(n + 5)), x_fast(std::size_t(n + 5));
  const LinearSolveOutcome a = solve_linear_system(plain, x_plain, n);
  const LinearSolveOutcome b = solve_linear_system_fast(fast, x_fast, n, threads, kernel);
  EXPECT_EQ(a.solved, b.solved) << name;
  EXPECT_TRUE(same(a.last_pivot_modulus, b.last_pivot_modulus)) << name;
  EXPECT_EQ(a.first_singular_column, b.first_singular_column) << name;
  int differing = 0;
  for (int i = 0; i <= n; ++i)
    for (int q = 0; q <= n + 1; ++q)
      if (!same(plain.at(i, q), fast.at(i, q))) ++differing;
  EXPECT_EQ(differing, 0) << name << ": reduced entries that differ";
  for (int i = 0; i <= n; ++i) EXPECT_TRUE(same(x_plain[i], x_fast[i])) << name << " density " << i;
  return a;
}

// Random complex coefficients of mixed magnitudes in rows of last_node + 5
// entries, as the solver lays them out.
SystemMatrix random_system(int n, unsigned seed) {
  std::mt19937 generator(seed);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-6, 6);
  SystemMatrix m = make_system_matrix(n + 5);
  for (int i = 0; i <= n; ++i)
    for (int q = 0; q <= n + 1; ++q)
      m.at(i, q) = complex_make(std::ldexp(value(generator), exponent(generator)), value(generator));
  return m;
}

TEST(FastElimination, random_systems_reduce_bit_for_bit_as_the_plain_loop) {
  // Sizes around the sub-panel (16) and panel (64) widths, the register
  // blocks (4 rows by 4 or 8 columns) and the work items (16 rows by 128
  // columns), on one thread and on several.
  const struct {
    int n;
    int threads;
  } cases[] = {{0, 1},   {1, 1},   {2, 3},   {5, 2},   {62, 4},  {63, 1}, {64, 3},
               {65, 4},  {130, 1}, {131, 5}, {260, 3}, {401, 4}, {700, 7}};
  for (const auto& c : cases) {
    const SystemMatrix m = random_system(c.n, 1234u + unsigned(c.n));
    const std::string name = "n = " + std::to_string(c.n) + ", threads " + std::to_string(c.threads);
    expect_identical_solves(m, c.n, c.threads, name);
    // The forms of the inner loops that this machine may not pick by itself.
    expect_identical_solves(m, c.n, c.threads, name + ", AVX2", EliminationKernel::avx2);
    expect_identical_solves(m, c.n, c.threads, name + ", portable", EliminationKernel::portable);
    expect_identical_solves(m, c.n, c.threads, name + ", eight doubles", EliminationKernel::eight_doubles_portable);
  }
}

TEST(FastElimination, failing_pivots_fail_the_same_way) {
  const int n = 90;
  // Two equal rows: the last pivot vanishes (to rounding).
  SystemMatrix equal_rows = random_system(n, 7u);
  for (int q = 0; q <= n + 1; ++q) equal_rows.at(n - 3, q) = equal_rows.at(10, q);
  EXPECT_FALSE(expect_identical_solves(equal_rows, n, 4, "two equal rows").solved);
  // A zero column inside the first panel: its division by zero spreads
  // infinities and not-a-numbers through the rows below.
  SystemMatrix zero_column = random_system(n, 8u);
  for (int i = 0; i <= n; ++i) zero_column.at(i, 20) = Complex{};
  const LinearSolveOutcome spread = expect_identical_solves(zero_column, n, 3, "zero column");
  EXPECT_FALSE(spread.solved);
  EXPECT_EQ(spread.first_singular_column, 20);
  expect_identical_solves(zero_column, n, 3, "zero column, AVX2", EliminationKernel::avx2);
  expect_identical_solves(zero_column, n, 3, "zero column, portable", EliminationKernel::portable);
  expect_identical_solves(zero_column, n, 3, "zero column, eight doubles", EliminationKernel::eight_doubles_portable);
  // Equal pivot moduli down the first column (the one whose values the
  // search meets as they are written): the upper row keeps the pivot.
  SystemMatrix ties = random_system(n, 9u);
  for (int i = 0; i <= n; ++i) ties.at(i, 0) = (i % 2 == 0) ? complex_make(3.0, 4.0) : complex_make(-4.0, 3.0);
  EXPECT_TRUE(expect_identical_solves(ties, n, 2, "equal pivot moduli").solved);
  expect_identical_solves(ties, n, 1, "equal pivot moduli, portable", EliminationKernel::portable);
}

TEST(FastElimination, assembled_systems_reduce_bit_for_bit) {
  // The scaled systems of whole set-ups: an electrode above a
  // capacitive-resistive interface in an a.c. field (complex, triple points
  // at both ends of the interface), and a floating shield beside an
  // electrode (potential-difference and neutrality rows, which pivot).
  const struct {
    std::string name;
    std::string problem;
  } cases[] = {
      {"electrode over a capacitive-resistive interface",
       "2 1 0 1000.0\n50.0\n2\n1 2\n0 3 100.0 0.0\n1 30 0.3 0.0 0.18\n4 16 0.18 0.32 0.02 0.02 -90.0 90.0\n"
       "1 30 0.34 0.18 0.0\n0 1 1.0 4.0 1e10 2e7\n2 60 1e12 0.1 0.0 0.3\n"},
      // (in the capacitive-resistive field, so that the system is complex)
      {"floating shield beside an electrode",
       "2 0 0 0.0\n50.0\n2\n1 3\n0 1 100.0 30.0\n1 60 2.0 -10.0 10.0\n1 1\n4 80 0.0 1.0 0.25 0.25 0.0 360.0\n"},
  };
  for (const auto& c : cases) {
    test_support::ScratchDir dir;
    test_support::WorkingDir here(dir.path());
    RunState run = stage_setup::assembled_run(c.problem);
    ASSERT_FALSE(run.system_matrix.is_real()) << c.name;
    expect_identical_solves(run.system_matrix, run.model.last_node, 4, c.name);
    expect_identical_solves(run.system_matrix, run.model.last_node, 1, c.name + ", AVX2", EliminationKernel::avx2);
    expect_identical_solves(run.system_matrix, run.model.last_node, 2, c.name + ", portable",
                            EliminationKernel::portable);
    expect_identical_solves(run.system_matrix, run.model.last_node, 3, c.name + ", eight doubles",
                            EliminationKernel::eight_doubles_portable);
    close_checked(run.report);
  }
}

}  // namespace
