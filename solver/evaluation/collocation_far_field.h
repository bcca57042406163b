// The sums of the elements at the points of the collocation evaluation in
// about N log N operations for large problems: three linear operators take
// the nodes' charges to the potential, the r field and the z field at the
// points; each is partitioned like a hierarchical matrix (a cluster tree on
// the points, one on the nodes, the boxes of the nodes holding the elements
// beside them), its far blocks approximated by adaptive cross approximation
// (compress_block) and applied at once, never stored, its near blocks summed
// exactly.
//
// A block is far only when its clusters are well separated (the smaller
// box's diagonal at most eta times their distance) and the elements of its
// nodes lie farther from its points than the longest of them: every element
// that the direct evaluation treats in a mode of its own at a point (an
// element ending at the node, one that a point just off the boundary nearly
// touches and integrates on sub-intervals, one whose end is the point) is
// within that distance, so it is always in a near block, summed with the
// kernels' own mode there.
//
// Every block is compressed and applied by one thread, and the blocks'
// products are added block by block in block order: the sums do not depend
// on the number of threads.
#pragma once

#include <span>
#include <vector>

#include "solver/base/complex.h"
#include "solver/evaluation/collocation_compression.h"
#include "solver/evaluation/evaluate_collocation_nodes.h"
#include "solver/numerics/cluster_tree.h"
#include "solver/numerics/constant_tables.h"
#include "solver/problem/problem_model.h"

// The partition of the operators: a tree on the points (by index in
// points.points), one on the nodes, and the blocks, `admissible` for the
// far ones.
struct FarFieldPartition {
  ClusterTree rows, columns;
  std::vector<BlockPair> blocks;
};

// Partitions the operators of the points as far_field_sums does.
//
// Inputs:
//   model        the discretized model
//   points       from collocation_points
//   compression  leaf_size and eta
// Returns the trees and blocks; the blocks cover every (point, node) once.
FarFieldPartition far_field_partition(const ProblemModel& model, const CollocationPoints& points,
                                      const CollocationCompression& compression);

// The sums at every point; complex charges are applied as their real and
// imaginary parts.
//
// Inputs:
//   model           the discretized model (kernel geometry prepared)
//   points          from collocation_points
//   charge_density  per node, over eps0, V/m; at least last_node + 1 entries
//   tables          the kernels' constant tables
//   compression     leaf_size, eta and accuracy
//   threads         0 for every core (the sums do not depend on it)
// Outputs:
//   compression     the outcome: used, points, nodes, blocks, ranks, values
//                   stored and the compression ratio
// Returns one NodeSum per point, raw as sum_at_node gives it (neither the
//   sheet charge nor the external field).
std::vector<NodeSum> far_field_sums(const ProblemModel& model, const CollocationPoints& points,
                                    std::span<const Complex> charge_density, const ConstantTables& tables,
                                    CollocationCompression& compression, int threads);
