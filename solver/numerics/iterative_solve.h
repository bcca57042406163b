// The solution of a compressed system by GMRES (Y. Saad and M. H. Schultz,
// "GMRES: a generalized minimal residual algorithm for solving nonsymmetric
// linear systems", SIAM J. Sci. Stat. Comput. 7 (1986) 856-869), restarted,
// with modified Gram-Schmidt and Givens rotations, preconditioned from the
// right by the inverses of the dense diagonal blocks (block Jacobi: the
// near field of each cluster of nodes with itself, factorised by Gaussian
// elimination with partial pivoting). From the right, the residual that
// GMRES minimises is that of the system itself. Every sum is taken in a
// fixed order, so the results do not depend on the number of threads.
//
// Real and complex systems take the same steps; a complex one takes the
// inner products with the conjugate, complex rotations (a real cosine and a
// complex sine) and a complex elimination of the diagonal blocks, pivoting
// on the modulus.
#pragma once

#include <span>

#include "solver/numerics/compressed_matrix.h"

struct IterativeSolveSettings {
  double relative_residual = 1e-12;  // |b - A x| / |b| to reach
  int restart = 80;                  // Krylov vectors before a restart
  int max_iterations = 2000;
};

struct IterativeSolveOutcome {
  bool converged = false;
  int iterations = 0;              // matrix products, over every right-hand side
  double relative_residual = 0.0;  // |b - A x| / |b| of the result, recomputed (largest over the right-hand sides)
  bool singular_block = false;     // a diagonal block could not be factorised
};

// Solves A x = b for one right-hand side.
//
// Inputs:
//   a         the compressed matrix
//   b         size() values, node order
//   settings  as above
//   threads   0 for every core (the result does not depend on it)
// Outputs:
//   x         size() values, node order (zero when b is zero)
// Returns whether it converged, the products spent and the residual.
IterativeSolveOutcome solve_iteratively(const CompressedMatrix& a, std::span<const double> b, std::span<double> x,
                                        const IterativeSolveSettings& settings, int threads);
IterativeSolveOutcome solve_iteratively(const ComplexCompressedMatrix& a, std::span<const Complex> b,
                                        std::span<Complex> x, const IterativeSolveSettings& settings, int threads);
