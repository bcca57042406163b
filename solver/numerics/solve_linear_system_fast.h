// The Gaussian elimination of solve_linear_system, organised for the
// machine: the same result bit for bit (every entry receives the same
// updates in the same pivot order, each rounded exactly as there), computed
// faster.
//
// How: the pivot columns are taken in panels of a few dozen. A panel is
// eliminated on its own columns first, step by step as in the plain loop
// (pivot search and row exchange need the column's current values), keeping
// the multipliers. The rest of the rows then receive the panel's updates
// tile by tile while a tile sits in cache: the panel's row exchanges first,
// then the normalisation and the updates of the pivot rows, then every lower
// entry its panel's updates in pivot order, several rows and columns at a
// time in vector registers. The complex multiply-subtract is done in double
// for the product (rounded to double per part, as complex_mul does) and in
// double for the subtraction: a double difference of two floats equals the
// double difference rounded to double (53 >= 2 x 24 + 1 bits), so this is
// complex_sub exactly. The pivot rows of a panel are widened to double once
// for all the rows below, and each block of rows widens its multipliers
// once for the whole width. A panel is eliminated by one thread: the next
// panel's columns are updated first, and that panel is eliminated while the
// other threads update the rest, so the threads rarely wait for it. No
// entry is ever updated by two threads and every entry receives its
// updates in pivot order, so the count of threads changes nothing.
//
// Extra memory: the multipliers of two panels (2 x rows x panel width), the
// panel's pivot rows in double (panel width x columns x 16 bytes) and one
// block of widened multipliers per thread; no copy of the matrix.
#pragma once

#include <span>

#include "solver/numerics/complex.h"
#include "solver/numerics/solve_linear_system.h"
#include "solver/numerics/system_matrix.h"

// Arguments, effects and outcome as solve_linear_system (matrix: rows 0..n,
// columns 0..n per node and n + 1 the right-hand side, destroyed;
// charge_density per node, written only when solved). threads: 0 for every
// core.
// Which form of the inner update runs: the fastest the machine offers, or
// the portable one that every x86-64 (and any other) machine runs. Both give
// the same result bit for bit; the choice is there so that tests can check
// the form this machine would not pick.
enum class EliminationKernel { fastest, portable };

LinearSolveOutcome solve_linear_system_fast(SystemMatrix& matrix, std::span<Complex> charge_density, int n,
                                            int threads = 0, EliminationKernel kernel = EliminationKernel::fastest);
