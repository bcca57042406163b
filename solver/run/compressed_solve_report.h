// What a run that solved its system in compressed form reports about the
// solve: the method, the compression and the iterative solve.
#pragma once

#include <cstddef>
#include <cstdio>

#include "solver/evaluation/collocation_compression.h"

struct CompressedSolveSummary {
  bool used = false;
  bool complex_values = false;    // a complex system (16 bytes a value), else real (8 bytes)
  int unknowns = 0;
  int leaf_size = 0;
  double eta = 0.0;
  double accuracy = 0.0;           // relative accuracy of the low-rank blocks
  std::size_t blocks = 0, low_rank_blocks = 0;
  int largest_rank = 0;
  std::size_t stored_values = 0;   // values held by the blocks
  double compression_ratio = 0.0;  // values of the dense matrix over those held
  int right_hand_sides = 0;
  int iterations = 0;              // over every right-hand side
  double target_residual = 0.0;
  double relative_residual = 0.0;  // |b - A x| / |b| reached, largest over the right-hand sides
};

// Appends the section of the compressed solve to the report; nothing when
// the run used the dense solver.
//
// Inputs:
//   out      the report stream ("norvex.out")
//   summary  from the compressed solve
//   collocation  the far field of the node evaluation (reported when used)
void report_compressed_solve(std::FILE* out, const CompressedSolveSummary& summary,
                             const CollocationCompression& collocation);
