// The elimination of solve_real_linear_system, organised for the machine:
// the same result bit for bit (the same pivots, and every entry receives
// the same updates in the same pivot order, each rounded exactly as there).
//
// How: the pivot columns are taken in panels of 64. A panel is eliminated
// on its own columns on one thread, step by step as in the plain loop, its
// multipliers left in place below the pivots (they travel with their rows
// when later steps of the panel exchange rows). The columns right of the
// panel then receive the panel's row exchanges, its pivot rows their
// updates and their division by the pivot (column tiles on all threads);
// those pivot rows are packed once, and every lower entry receives the
// panel's updates in pivot order, 6 (AVX2) or 8 (AVX-512) rows by 2 vectors
// of columns at a time
// in registers (AVX-512, AVX2 or the portable vectors, picked when it
// starts). No fused multiply-add: it rounds once where the plain loop
// rounds twice. No entry is updated by two threads and every entry
// receives its updates in pivot order, so the count of threads changes
// nothing.
//
// Extra memory: the packed pivot rows of one panel (64 x columns x 8
// bytes), 2 MB at 4000 nodes, no copy of the matrix.
#pragma once

#include <span>

#include "solver/base/complex.h"
#include "solver/numerics/solve_linear_system.h"
#include "solver/numerics/solve_linear_system_fast.h"
#include "solver/numerics/system_matrix.h"

// The elimination of solve_real_linear_system, bit for bit.
//
// Inputs:
//   matrix       real; as solve_real_linear_system
//   n            the last unknown (last_node), n >= 0
//   rhs_columns  1 or 2 (columns n + 1 and n + 2)
//   threads      0 for every core (the result does not depend on it)
//   kernel       which form of the inner loops runs (all give the same bits)
// Outputs:
//   matrix          destroyed (the reduced system; below the diagonal it
//                   keeps the multipliers where the plain loop leaves zeros)
//   charge_density  per node, density over eps0 (V/m); entries 0..n written
//                   only when solved
// Returns the outcome, as solve_real_linear_system's. The progress of the
//   pivot steps is shown on standard error when that is a terminal.
LinearSolveOutcome solve_real_linear_system_fast(SystemMatrix& matrix, std::span<Complex> charge_density, int n,
                                                 int rhs_columns, int threads = 0,
                                                 EliminationKernel kernel = EliminationKernel::fastest);
