// Clusters of the nodes of a system by place, and the partition of the
// system's matrix into blocks of a row cluster and a column cluster: the
// structure of a hierarchical matrix (Hackbusch, "Hierarchical Matrices:
// Algorithms and Analysis", Springer 2015, ch. 5 and 6). A block of two
// clusters far apart compared with their size (admissible) holds a smooth
// part of the kernel and is approximated by a low-rank product; the others
// are kept dense, down to clusters of a few dozen nodes.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

struct Cluster {
  int begin = 0, end = 0;  // positions [begin, end) in ClusterTree::order
  double low[2] = {0.0, 0.0}, high[2] = {0.0, 0.0};  // bounding box of the nodes' extents, m
  int first_child = -1;  // -1 for a leaf; else the children are first_child and first_child + 1
};

struct ClusterTree {
  std::vector<int> order;         // position -> node: the nodes cluster by cluster
  std::vector<Cluster> clusters;  // clusters[0] is the root (all nodes)
};

struct BlockPair {
  int row_cluster = 0, column_cluster = 0;
  bool admissible = false;  // low rank; otherwise dense
};

// Clusters the nodes by halving boxes along their longer side, at the
// median of the nodes' points (ties by node index, so the tree depends on
// the places alone).
//
// Inputs:
//   point      per node, its place (r, z or x, y), m; 2 values a node
//   extent     per node, the box its matrix entries depend on (the node and
//              the elements beside it): r_low, z_low, r_high, z_high, m
//   leaf_size  largest cluster that is not divided, >= 1
// Returns the tree; its order holds every node once.
ClusterTree build_cluster_tree(std::span<const double> point, std::span<const double> extent, int leaf_size);

// The blocks of the matrix: pairs of clusters, admissible when the smaller
// box's diagonal is at most eta times the distance of the boxes; a pair of
// leaves that is not is dense; every other pair is divided.
//
// Inputs:
//   tree  from build_cluster_tree
//   eta   admissibility parameter, > 0
// Returns the blocks; together they cover every (row, column) once.
std::vector<BlockPair> partition_blocks(const ClusterTree& tree, double eta);

// The same for a row tree and a column tree of their own (points and
// nodes, say), with a further condition on the far blocks: the boxes apart
// by more than a least gap of the column cluster.
//
// Inputs:
//   rows, columns  from build_cluster_tree
//   eta            admissibility parameter, > 0
//   least_gap      per column cluster, m; empty for none
// Returns the blocks, in the order of the form above.
std::vector<BlockPair> partition_blocks(const ClusterTree& rows, const ClusterTree& columns, double eta,
                                        std::span<const double> least_gap);

// The blocks [begin, end) of a partition grouped by row cluster, the groups
// in the order their first block comes, each group's blocks in block order:
// the blocks of one row cluster are worked together.
//
// Inputs:
//   blocks      from partition_blocks
//   begin, end  the range of blocks to group
//   clusters    the row tree's cluster count
// Returns per group the indices into blocks.
std::vector<std::vector<std::size_t>> group_by_row_cluster(std::span<const BlockPair> blocks, std::size_t begin,
                                                           std::size_t end, std::size_t clusters);
