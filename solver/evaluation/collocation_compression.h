// Whether the collocation evaluation takes the far field of well-separated
// clusters from low-rank blocks, to what accuracy, and what it found: a
// record of the solution, set where the system was solved in compressed
// form, filled by the evaluation and read by the report.
#pragma once

#include <cstddef>

struct CollocationCompression {
  // Settings.
  bool wanted = false;      // the far field from low-rank blocks; false: every sum element by element
  int leaf_size = 64;       // clusters of at most this many points or nodes are not divided
  double eta = 1.0;         // admissibility: smaller diameter <= eta x distance
  double accuracy = 1e-10;  // relative accuracy of each low-rank block (Frobenius norm)

  // Outcome.
  bool used = false;
  int points = 0;                     // evaluation points (the nodes and the points just off corners and triple points)
  int nodes = 0;                      // columns: the nodes' charges
  std::size_t blocks = 0;             // pairs of a point cluster and a node cluster
  std::size_t low_rank_blocks = 0;    // of them, those whose operators were all summed in low rank
  std::size_t stored_values = 0;      // values the operators' blocks held (near blocks: their entries), added up
  int largest_rank = 0;
  double compression_ratio = 0.0;     // 3 points x nodes (the entries of potential, r and z field) over stored_values
  int checked_node = -1;              // node of the highest stress, evaluated again element by element
  double checked_difference = 0.0;    // there: |field difference| over the highest stress, both sides
};
