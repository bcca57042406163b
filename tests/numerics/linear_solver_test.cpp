// Gaussian elimination with partial pivoting on small complex systems.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "solver/numerics/solve_linear_system.h"

namespace {

// An augmented system of n + 1 equations: rows of coefficients followed by
// the right-hand side, in the matrix layout of the solver (stride n + 5).
SystemMatrix augmented(const std::vector<std::vector<Complex>>& rows) {
  const int n = static_cast<int>(rows.size());
  SystemMatrix m = make_system_matrix(n + 4);
  for (int i = 0; i < n; ++i)
    for (int q = 0; q <= n; ++q) m.at(i, q) = rows[i][q];
  return m;
}

Complex c(double re, double im = 0.0) { return complex_make(re, im); }

// A x for the coefficient part of `rows`.
Complex row_times(const std::vector<Complex>& row, const std::vector<Complex>& x) {
  Complex sum{};
  for (std::size_t q = 0; q < x.size(); ++q) sum = complex_add(sum, complex_mul(row[q], x[q]));
  return sum;
}

TEST(LinearSolver, solves_complex_systems_that_need_row_exchanges) {
  const struct {
    std::string name;
    std::vector<std::vector<Complex>> rows;  // coefficients, then the right-hand side
  } cases[] = {
      {"one equation", {{c(2, 1), c(3, -1)}}},
      {"zero first pivot", {{c(0), c(1, 1), c(2)}, {c(3, -2), c(1), c(1, 1)}}},
      {"diagonally weak 3x3",
       {{c(1e-3, 0), c(2, 1), c(-1, 0.5), c(1, 0)},
        {c(4, -1), c(0.5), c(1, 2), c(0, 1)},
        {c(-2, 3), c(1, -1), c(0.25, 0), c(2, -2)}}},
  };
  for (const auto& t : cases) {
    SystemMatrix m = augmented(t.rows);
    const int n = static_cast<int>(t.rows.size()) - 1;
    std::vector<Complex> x(std::size_t(n + 5));
    const LinearSolveOutcome outcome = solve_linear_system(m, x, n);
    ASSERT_TRUE(outcome.solved) << t.name;
    x.resize(std::size_t(n + 1));
    for (int i = 0; i <= n; ++i) {
      const Complex residual = complex_sub(row_times(t.rows[i], x), t.rows[i][std::size_t(n + 1)]);
      EXPECT_LT(complex_abs(residual), 1e-5) << t.name << " row " << i;
    }
  }
}

TEST(LinearSolver, equal_pivot_moduli_keep_the_upper_row) {
  // |3 + 4j| = |5| = |-4 + 3j|: row 0 stays the pivot row, so after the
  // elimination row 0 holds its own coefficients divided by 3 + 4j.
  SystemMatrix m = augmented({{c(3, 4), c(1), c(2)}, {c(5), c(2), c(1)}});
  std::vector<Complex> x(6);
  ASSERT_TRUE(solve_linear_system(m, x, 1).solved);
  const Complex expected = complex_div(c(1), c(3, 4));
  EXPECT_EQ(m.at(0, 1).re, expected.re);
  EXPECT_EQ(m.at(0, 1).im, expected.im);
}

TEST(LinearSolver, singular_systems_leave_the_densities_alone) {
  const struct {
    std::string name;
    std::vector<std::vector<Complex>> rows;
    double last_pivot;  // modulus of the last pivot
    bool solved;
    int singular_column;
  } cases[] = {
      {"two equal rows", {{c(1), c(2), c(3)}, {c(1), c(2), c(4)}}, 0.0, false, 1},
      {"zero column before the last step", {{c(0), c(1), c(1)}, {c(0), c(2), c(1)}}, 0.0, false, 0},
      {"last pivot just below 1e-8", {{c(0.9e-8), c(1)}}, 0.9e-8, false, -1},
      {"last pivot exactly 1e-8 is accepted", {{c(1e-8), c(1)}}, 1e-8, true, -1},
  };
  for (const auto& t : cases) {
    SystemMatrix m = augmented(t.rows);
    const int n = static_cast<int>(t.rows.size()) - 1;
    std::vector<Complex> x(std::size_t(n + 5), c(7, 7));
    const LinearSolveOutcome outcome = solve_linear_system(m, x, n);
    EXPECT_EQ(outcome.solved, t.solved) << t.name;
    if (t.solved) continue;
    EXPECT_EQ(outcome.first_singular_column, t.singular_column) << t.name;
    if (t.last_pivot > 0.0) {
      EXPECT_DOUBLE_EQ(outcome.last_pivot_modulus, t.last_pivot) << t.name;
    }
    for (const Complex v : x) EXPECT_EQ(v.re, 7.0) << t.name;
  }
}

}  // namespace
