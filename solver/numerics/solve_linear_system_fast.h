// The Gaussian elimination of solve_linear_system, organised for the
// machine: the same result bit for bit (the same pivots, and every entry
// receives the same updates in the same pivot order, each rounded exactly
// as there), computed faster.
//
// How: the pivot columns are taken in panels of 64. A panel is eliminated
// on its own columns first, step by step as in the plain loop (pivot search
// and row exchange need the column's current values), keeping the
// multipliers. The rest of the rows then receive the panel's updates tile
// by tile while a tile sits in cache: the panel's row exchanges first, then
// the normalisation and the updates of the pivot rows, then every lower
// entry its panel's updates in pivot order, 4 rows and 4 (AVX2) or 8
// (AVX-512) columns at a time in vector registers. The pivot rows of a
// panel are packed once for all the rows below, each group of columns next
// to a copy with the parts swapped and the new real part negated, so that
// f u is fr u + fi u' lane by lane: exactly the parts complex_mul forms
// (subtracting a product is adding its negation, and negation is exact).
// No fused multiply-add: it would round once where the plain loop rounds
// twice. A panel is eliminated by one thread: the next panel's columns are
// updated first, and that panel is eliminated while the other threads
// update the rest, so the threads rarely wait for it. No entry is ever
// updated by two threads and every entry receives its updates in pivot
// order, so the count of threads changes nothing.
//
// Extra memory: the multipliers of two panels (2 x rows x 64 x 16 bytes)
// and the panel's packed pivot rows (2 x 64 x columns x 16 bytes); no copy
// of the matrix (at 4000 nodes about 16 MB beside the matrix's 256 MB).
#pragma once

#include <span>

#include "solver/base/complex.h"
#include "solver/numerics/solve_linear_system.h"
#include "solver/numerics/system_matrix.h"

// Which form of the inner loops runs: the fastest the machine offers
// (AVX-512, else AVX2, else the portable one), the AVX2 one even where
// AVX-512 is there, or the portable one that every x86-64 (and any other)
// machine runs, or the AVX-512 form's eight-double loops in the portable
// instruction set (slow, never picked: it lets a machine without AVX-512
// check those loops). All give the same result bit for bit; the choice is
// there so that tests can check the forms this machine would not pick.
enum class EliminationKernel { fastest, avx2, portable, eight_doubles_portable };

// The elimination of solve_linear_system, bit for bit.
//
// Inputs:
//   matrix   rows 0..n, columns 0..n the coefficients (per node), column
//            n + 1 the right-hand side; at least n + 1 rows, stride at
//            least n + 2
//   n        the last unknown (last_node), n >= 0
//   threads  0 for every core (the result does not depend on it)
//   kernel   which form of the inner loops runs
// Outputs:
//   matrix          destroyed (the reduced system, as solve_linear_system
//                   leaves it)
//   charge_density  per node, density over eps0 (V/m); entries 0..n written
//                   only when solved; at least n + 1 entries
// Returns the outcome, as solve_linear_system's. The progress of the pivot
//   steps is shown on standard error when that is a terminal.
LinearSolveOutcome solve_linear_system_fast(SystemMatrix& matrix, std::span<Complex> charge_density, int n,
                                            int threads = 0, EliminationKernel kernel = EliminationKernel::fastest);
