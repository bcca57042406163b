// The real elimination: the blocked, vectorised and threaded form against
// the plain loop bit for bit (random systems, failing pivots, assembled
// systems; every form of the inner loops, several thread counts), and the
// plain real loop against the complex one on systems whose imaginary parts
// are zero, which must give the same digits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "solver/numerics/solve_linear_system.h"
#include "solver/numerics/solve_real_linear_system.h"
#include "solver/numerics/solve_real_linear_system_fast.h"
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
// Bit for bit; any not-a-number matches any other (IEEE leaves its sign open).
bool same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || bits(a) == bits(b); }

// Both eliminations on copies of `m`; the upper triangle with the diagonal,
// the right-hand sides, the densities and the outcome compared by bits (the
// blocked form keeps its multipliers below the diagonal, where the plain
// loop leaves zeros).
LinearSolveOutcome expect_identical_solves(const SystemMatrix& m, int n, int rhs_columns, int threads,
                                           const std::string& name,
                                           EliminationKernel kernel = EliminationKernel::fastest) {
  SystemMatrix plain = m, fast = m;
  std::vector<Complex> x_plain(std::size_t(n + 5)), x_fast(std::size_t(n + 5));
  const LinearSolveOutcome a = solve_real_linear_system(plain, x_plain, n, rhs_columns);
  const LinearSolveOutcome b = solve_real_linear_system_fast(fast, x_fast, n, rhs_columns, threads, kernel);
  EXPECT_EQ(a.solved, b.solved) << name;
  EXPECT_TRUE(same(a.last_pivot_modulus, b.last_pivot_modulus)) << name;
  EXPECT_EQ(a.first_singular_column, b.first_singular_column) << name;
  int differing = 0;
  for (int i = 0; i <= n; ++i)
    for (int q = i; q <= n + rhs_columns; ++q)
      if (!same(plain.real_at(i, q), fast.real_at(i, q))) ++differing;
  EXPECT_EQ(differing, 0) << name << ": reduced entries that differ";
  for (int i = 0; i <= n; ++i)
    EXPECT_TRUE(same(x_plain[i].re, x_fast[i].re) && same(x_plain[i].im, x_fast[i].im)) << name << " density " << i;
  return a;
}

SystemMatrix random_real_system(int n, unsigned seed) {
  std::mt19937 generator(seed);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-6, 6);
  SystemMatrix m = make_system_matrix(n + 5, SystemArithmetic::real);
  for (int i = 0; i <= n; ++i)
    for (int q = 0; q <= n + 2; ++q) m.real_at(i, q) = std::ldexp(value(generator), exponent(generator));
  return m;
}

TEST(RealElimination, random_systems_reduce_bit_for_bit_as_the_plain_loop) {
  // Sizes around the panel width (64), the register blocks (4 rows by 8 or
  // 16 columns) and the work items (64 rows by 256 columns); one and two
  // right-hand sides.
  const struct {
    int n;
    int threads;
    int rhs_columns;
  } cases[] = {{0, 1, 1},   {1, 1, 2},   {2, 3, 1},   {5, 2, 2},   {62, 4, 1},  {63, 1, 2},
               {64, 3, 1},  {65, 4, 2},  {130, 1, 1}, {131, 5, 2}, {270, 3, 1}, {401, 4, 2}, {700, 7, 1}};
  for (const auto& c : cases) {
    const SystemMatrix m = random_real_system(c.n, 4321u + unsigned(c.n));
    const std::string name = "n = " + std::to_string(c.n) + ", threads " + std::to_string(c.threads) + ", " +
                             std::to_string(c.rhs_columns) + " right-hand sides";
    expect_identical_solves(m, c.n, c.rhs_columns, c.threads, name);
    expect_identical_solves(m, c.n, c.rhs_columns, c.threads, name + ", AVX2", EliminationKernel::avx2);
    expect_identical_solves(m, c.n, c.rhs_columns, c.threads, name + ", portable", EliminationKernel::portable);
    expect_identical_solves(m, c.n, c.rhs_columns, c.threads, name + ", eight doubles",
                            EliminationKernel::eight_doubles_portable);
  }
}

// Singular systems, ties and a not-a-number in a pivot column, small (one
// thread) and large enough for a team of 4, whose threads search slices of
// the rows apiece: the same pivots, failures and bits as the plain loop.
TEST(RealElimination, failing_pivots_fail_the_same_way) {
  for (const int n : {90, 450}) {
    const std::string size = "n = " + std::to_string(n) + ", ";
    SystemMatrix equal_rows = random_real_system(n, 7u);
    for (int q = 0; q <= n + 2; ++q) equal_rows.real_at(n - 3, q) = equal_rows.real_at(10, q);
    EXPECT_FALSE(expect_identical_solves(equal_rows, n, 2, 4, size + "two equal rows").solved);
    SystemMatrix zero_column = random_real_system(n, 8u);
    for (int i = 0; i <= n; ++i) zero_column.real_at(i, 20) = 0.0;
    const LinearSolveOutcome spread = expect_identical_solves(zero_column, n, 1, 4, size + "zero column");
    EXPECT_FALSE(spread.solved);
    EXPECT_EQ(spread.first_singular_column, 20);
    expect_identical_solves(zero_column, n, 1, 3, size + "zero column, portable", EliminationKernel::portable);
    expect_identical_solves(zero_column, n, 1, 3, size + "zero column, eight doubles",
                            EliminationKernel::eight_doubles_portable);
    // Equal moduli of both signs down the first column (the one whose values
    // the search meets as they are written): the upper row keeps the pivot.
    SystemMatrix ties = random_real_system(n, 9u);
    for (int i = 0; i <= n; ++i) ties.real_at(i, 0) = (i % 2 == 0) ? 5.0 : -5.0;
    EXPECT_TRUE(expect_identical_solves(ties, n, 1, 4, size + "equal pivot moduli").solved);
    // A not-a-number below the diagonal never wins the search (and then
    // spreads through its row).
    SystemMatrix not_a_number = random_real_system(n, 10u);
    not_a_number.real_at(n - 5, 0) = std::nan("");
    expect_identical_solves(not_a_number, n, 1, 4, size + "a not-a-number below a pivot");
  }
}

TEST(RealElimination, a_system_with_zero_imaginary_parts_gives_the_complex_eliminations_digits) {
  // The real matrix with complex right-hand sides (an a.c. field with two
  // phases): the complex elimination of the same values must give the same
  // densities bit for bit, so that a problem keeps its digits when it is
  // solved in real arithmetic.
  for (const int n : {0, 3, 70, 200}) {
    const SystemMatrix real = random_real_system(n, 99u + unsigned(n));
    SystemMatrix complex = make_system_matrix(n + 5);
    for (int i = 0; i <= n; ++i) {
      for (int q = 0; q <= n; ++q) complex.at(i, q) = complex_make(real.real_at(i, q), 0.0);
      complex.at(i, n + 1) = complex_make(real.real_at(i, n + 1), real.real_at(i, n + 2));
    }
    SystemMatrix a = real;
    std::vector<Complex> x_real(std::size_t(n + 5)), x_complex(std::size_t(n + 5));
    ASSERT_TRUE(solve_real_linear_system_fast(a, x_real, n, 2, 3).solved);
    ASSERT_TRUE(solve_linear_system(complex, x_complex, n).solved);
    for (int i = 0; i <= n; ++i) {
      EXPECT_TRUE(same(x_real[i].re, x_complex[i].re)) << "n = " << n << ", density " << i;
      EXPECT_TRUE(same(x_real[i].im, x_complex[i].im)) << "n = " << n << ", density " << i;
    }
  }
}

TEST(RealElimination, assembled_real_systems_reduce_bit_for_bit) {
  // The scaled real systems of whole set-ups: a floating shield beside an
  // electrode (difference and neutrality rows, which pivot) and a rod above
  // a dielectric interface in a d.c. field with an external field.
  const struct {
    std::string name;
    std::string problem;
  } cases[] = {
      {"floating shield beside an electrode",
       "0 0 0 0.0\n2\n1 3\n0 1 100.0\n1 60 2.0 -10.0 10.0\n1 1\n4 80 0.0 1.0 0.25 0.25 0.0 360.0\n"},
      {"rod above an interface", "0 1 0 1000.0\n2\n1 2\n0 3 100.0\n1 30 0.3 0.0 0.18\n"
                                 "4 16 0.18 0.32 0.02 0.02 -90.0 90.0\n1 30 0.34 0.18 0.0\n0 1 1.0 4.0\n"
                                 "2 60 0.1 0.0 0.3\n"},
  };
  for (const auto& c : cases) {
    test_support::ScratchDir dir;
    test_support::WorkingDir here(dir.path());
    RunState run = stage_setup::assembled_run(c.problem);
    ASSERT_TRUE(run.system_matrix.is_real()) << c.name;
    const int n = run.model.last_node;
    expect_identical_solves(run.system_matrix, n, 1, 4, c.name);
    expect_identical_solves(run.system_matrix, n, 1, 1, c.name + ", AVX2", EliminationKernel::avx2);
    expect_identical_solves(run.system_matrix, n, 1, 2, c.name + ", portable", EliminationKernel::portable);
    expect_identical_solves(run.system_matrix, n, 1, 3, c.name + ", eight doubles",
                            EliminationKernel::eight_doubles_portable);
    close_checked(run.report);
  }
}

}  // namespace
