// Gaussian elimination with partial pivoting by modulus (the first of equal
// candidates wins) on a real augmented system with one or two right-hand
// sides (the real and imaginary parts of a complex one), in IEEE double
// arithmetic (one rounding per operation, no fused multiply-add), followed
// by back substitution: the same steps as solve_linear_system on a system
// whose imaginary parts are zero, and the reference of the blocked form.
//
// Divisions are formed as the complex division forms them on values with a
// zero imaginary part, x v / (v v) (see divide_as_complex): a system whose
// imaginary parts are all zero then gives the same digits in either
// arithmetic, so a problem does not change its results by being solved as
// a real one.
#pragma once

#include <span>

#include "solver/base/complex.h"
#include "solver/numerics/solve_linear_system.h"
#include "solver/numerics/system_matrix.h"

// x / v as complex_div forms it for (x, 0) / (v, 0).
inline double divide_as_complex(double x, double v) { return (x * v) / (v * v); }

// Solves the real system of the charge densities (n + 1 equations).
// Prints nothing.
//
// Inputs:
//   matrix              real; rows 0..n, columns 0..n the coefficients
//                       (per node), column n + 1 the right-hand side's real
//                       parts and, when rhs_columns is 2, column n + 2 its
//                       imaginary parts; at least n + 1 rows, stride at
//                       least n + 1 + rhs_columns
//   n                   the last unknown (last_node), n >= 0
//   rhs_columns         1 or 2
// Outputs:
//   matrix          destroyed: afterwards it holds the reduced system
//   charge_density  per node, density over eps0 (V/m): real parts from
//                   column n + 1, imaginary parts from column n + 2 (0 with
//                   one column); entries 0..n written only when solved;
//                   at least n + 1 entries
// Returns whether it was solved, the last pivot's modulus and the first
//   column found singular.
LinearSolveOutcome solve_real_linear_system(SystemMatrix& matrix, std::span<Complex> charge_density, int n,
                                            int rhs_columns);

// The end of both forms: the test of the last pivot, then the back
// substitution when it passes.
//
// Inputs:
//   matrix       the reduced system
//   n, rhs_columns  as solve_real_linear_system
//   outcome      the elimination's (first singular column)
// Outputs:
//   charge_density  entries 0..n when solved
// Returns the outcome with the last pivot's modulus and whether it was solved.
LinearSolveOutcome finish_real_solve(const SystemMatrix& matrix, std::span<Complex> charge_density, int n,
                                     int rhs_columns, LinearSolveOutcome outcome);

// The back substitution of a reduced real system (rows 0..n - 1 divided by
// their pivots, a[n][n] the last pivot), shared by both forms.
//
// Inputs:
//   matrix       the reduced system (upper part and right-hand sides)
//   n            the last unknown
//   rhs_columns  1 or 2
// Outputs:
//   charge_density  entries 0..n
void back_substitute_real(const SystemMatrix& matrix, std::span<Complex> charge_density, int n, int rhs_columns);
