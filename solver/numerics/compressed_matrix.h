// A system matrix in compressed (hierarchical) form, real or complex: dense blocks
// where row and column clusters are near, low-rank products U V^T where
// they are far apart, each built from a few of its rows and columns by
// adaptive cross approximation with partial pivoting (M. Bebendorf,
// "Approximation of boundary element matrices", Numer. Math. 86 (2000)
// 565-589; M. Bebendorf and S. Rjasanow, "Adaptive low-rank approximation
// of collocation matrices", Computing 70 (2003) 1-24). Storage and the
// product with a vector grow as N log N instead of N^2.
//
// Everything is computed in an order fixed by the blocks alone: each block
// by one thread, the products summed block by block in block order, so the
// results do not depend on the number of threads.
//
// The same code serves real systems (double) and complex ones (Complex: a.c.
// fields with conduction); the cross approximation then pivots on the
// modulus and its norms take the conjugates.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <vector>

#include "solver/base/complex.h"
#include "solver/numerics/cluster_tree.h"

// Entries of the system for the nodes `rows` and `columns` (node indices),
// row-major into out (rows.size() x columns.size()). Called from several
// threads at once.
template <class T>
using BlockEntriesOf =
    std::function<void(std::span<const int> rows, std::span<const int> columns, std::span<T> out)>;
using BlockEntries = BlockEntriesOf<double>;
using ComplexBlockEntries = BlockEntriesOf<Complex>;

template <class T>
struct CompressedBlockOf {
  int row_begin = 0, row_end = 0;        // positions in the tree's order
  int column_begin = 0, column_end = 0;  // positions in the tree's order
  bool low_rank = false;
  int rank = 0;
  std::vector<T> dense;  // (row_end - row_begin) x (column_end - column_begin), row-major
  std::vector<T> u;      // rank vectors of the rows, one after the other
  std::vector<T> v;      // rank vectors of the columns
};
using CompressedBlock = CompressedBlockOf<double>;

template <class T>
struct CompressedMatrixOf {
  int size = 0;  // unknowns
  ClusterTree tree;
  std::vector<CompressedBlockOf<T>> blocks;
  double accuracy = 0.0;  // relative accuracy of the low-rank blocks (Frobenius norm)
  std::size_t stored_values = 0;  // values (of type T) held by the blocks
  int largest_rank = 0;
};
using CompressedMatrix = CompressedMatrixOf<double>;
using ComplexCompressedMatrix = CompressedMatrixOf<Complex>;

// The settings of the compression.
struct CompressionSettings {
  int leaf_size = 64;       // clusters of at most this many nodes are not divided
  double eta = 1.0;         // admissibility: smaller diameter <= eta x distance
  double accuracy = 1e-10;  // relative accuracy of each low-rank block
};

// Builds the compressed matrix, real or complex after its entries.
//
// Inputs:
//   point     per node (r, z), m; 2 values a node
//   extent    per node, the box its entries depend on (r_low, z_low,
//             r_high, z_high), m
//   entries   the system's entries
//   settings  as above
//   threads   0 for every core (the result does not depend on it)
// Returns the matrix. Its progress is shown on standard error when that is
//   a terminal.
CompressedMatrix build_compressed_matrix(std::span<const double> point, std::span<const double> extent,
                                         const BlockEntries& entries, const CompressionSettings& settings,
                                         int threads);
ComplexCompressedMatrix build_compressed_matrix(std::span<const double> point, std::span<const double> extent,
                                                const ComplexBlockEntries& entries,
                                                const CompressionSettings& settings, int threads);

// y = A x, both in node order.
//
// Inputs:
//   a        the matrix
//   x        size() values
//   threads  0 for every core (the result does not depend on it)
// Outputs:
//   y        size() values
void multiply(const CompressedMatrix& a, std::span<const double> x, std::span<double> y, int threads);
void multiply(const ComplexCompressedMatrix& a, std::span<const Complex> x, std::span<Complex> y, int threads);

// One block on its own, for operators whose rows and columns are not one
// set (the block's positions are left to the caller): low rank by the same
// cross approximation as the blocks of build_compressed_matrix when it is
// admissible and the approximation converges, dense otherwise.
//
// Inputs:
//   rows, columns  the indices `entries` takes
//   entries        the operator's entries
//   accuracy       relative accuracy of a low-rank block (Frobenius norm)
//   admissible     whether a low-rank form is tried
// Returns the block: low_rank, rank, u and v, or dense.
CompressedBlock compress_block(std::span<const int> rows, std::span<const int> columns, const BlockEntries& entries,
                               double accuracy, bool admissible);

// Several admissible blocks of one row set, each as compress_block gives it
// alone (the same values), their cross approximations run in step so that
// the columns they ask for at one step come from one call of `entries`.
//
// Inputs:
//   rows         the indices `entries` takes, common to the blocks
//   column_sets  each block's columns
//   entries      the operator's entries
//   accuracy     relative accuracy of a low-rank block (Frobenius norm)
// Returns one block per column set, in their order.
std::vector<CompressedBlock> compress_blocks(std::span<const int> rows,
                                             std::span<const std::span<const int>> column_sets,
                                             const BlockEntries& entries, double accuracy);

// y = B x for one block alone: x in the block's column order, y in its row
// order, written (not added to).
//
// Inputs:
//   b  the block (its sizes from rows x columns as compress_block was given them)
//   x  columns values
// Outputs:
//   y  rows values
void multiply_block(const CompressedBlock& b, std::size_t rows, std::size_t columns, std::span<const double> x,
                    std::span<double> y);

// Bytes a matrix of n unknowns may need at most for its blocks, for the
// memory check before it is built (a bound from the sizes of the dense
// blocks near the diagonal and ranks of 24 per far block level).
//
// Inputs:
//   n            unknowns
//   value_bytes  bytes of one stored value: 8 real, 16 complex
// Returns bytes.
std::size_t compressed_matrix_bytes_bound(int n, std::size_t value_bytes = sizeof(double));
