// Gaussian elimination with partial pivoting by complex modulus (the first
// of equal candidates wins) on the augmented system, in double-precision
// complex arithmetic (complex.h: one IEEE double operation each, no fused
// multiply-add), followed by back substitution. The arithmetic is fixed
// operation by operation, so that any faster version can be checked against
// this one bit for bit.
#pragma once

#include <span>

#include "solver/base/complex.h"
#include "solver/numerics/system_matrix.h"

// A last pivot of smaller modulus (or not a number) means no solution.
inline constexpr double smallest_last_pivot = 1e-8;

struct LinearSolveOutcome {
  bool solved = false;
  double last_pivot_modulus = 0.0;  // |a[n][n]| after the elimination
  // First column whose candidate pivots were all exactly zero (or whose
  // pivot was not a number) during the elimination, -1 if none: the density
  // of that node is not fixed by the equations.
  int first_singular_column = -1;
};

// Solves the system of the charge densities (n + 1 equations). Prints
// nothing.
//
// Inputs:
//   matrix  rows 0..n, columns 0..n the coefficients (per node), column
//           n + 1 the right-hand side; at least n + 1 rows, stride at least
//           n + 2
//   n       the last unknown (last_node), n >= 0
// Outputs:
//   matrix          destroyed: afterwards it holds the reduced system
//   charge_density  per node, surface charge density over eps0 (V/m);
//                   entries 0..n written only when the system is solved,
//                   otherwise left as they are; at least n + 1 entries
// Returns whether it was solved, the last pivot's modulus and the first
//   column found singular.
LinearSolveOutcome solve_linear_system(SystemMatrix& matrix, std::span<Complex> charge_density, int n);
