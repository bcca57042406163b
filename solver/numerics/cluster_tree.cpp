/*
 * Sorts nodes into a binary tree of clusters, then walks pairs of clusters from the two roots down
 * to list the matrix blocks. A cluster is a contiguous range of one shared permutation, so
 * dividing it reorders only its own range and its ancestors' ranges still hold the same nodes.
 * Splits go by the nodes' points, but boxes and the distance test go by their extents, so sibling
 * boxes may overlap. Blocks and groups hold indices, valid only for the trees and block list they
 * came from.
 */
#include "solver/numerics/cluster_tree.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

namespace {

// The order must be final for this range's membership before the call. An empty range leaves an
// inverted, infinite box.
void fit_box(Cluster& c, const std::vector<int>& order, std::span<const double> extent) {
  c.low[0] = c.low[1] = INFINITY;
  c.high[0] = c.high[1] = -INFINITY;
  for (int k = c.begin; k < c.end; ++k) {
    const std::size_t node = std::size_t(order[std::size_t(k)]);
    for (int d = 0; d < 2; ++d) {
      c.low[d] = std::min(c.low[d], extent[4 * node + std::size_t(d)]);
      c.high[d] = std::max(c.high[d], extent[4 * node + 2 + std::size_t(d)]);
    }
  }
}

double diameter(const Cluster& c) { return std::hypot(c.high[0] - c.low[0], c.high[1] - c.low[1]); }

// Per axis at most one difference is positive; overlapping or touching intervals give 0. Gaps of 3
// and 4 give 5.
double distance(const Cluster& a, const Cluster& b) {
  double sum = 0.0;
  for (int d = 0; d < 2; ++d) {
    const double gap = std::max({0.0, a.low[d] - b.high[d], b.low[d] - a.high[d]});
    sum += gap * gap;
  }
  return std::sqrt(sum);
}

}  // namespace

ClusterTree build_cluster_tree(std::span<const double> point, std::span<const double> extent, int leaf_size) {
  assert(leaf_size >= 1 && point.size() % 2 == 0 && extent.size() == 2 * point.size());
  ClusterTree tree;
  const int n = int(point.size() / 2);
  tree.order.resize(std::size_t(n));
  for (int i = 0; i < n; ++i) tree.order[std::size_t(i)] = i;
  tree.clusters.push_back(Cluster{0, n, {0, 0}, {0, 0}, -1});
  fit_box(tree.clusters[0], tree.order, extent);
  // Breadth first: children are appended in pairs.
  for (std::size_t c = 0; c < tree.clusters.size(); ++c) {
    // A copy, because the push_backs below may reallocate the vector and leave a reference
    // dangling.
    Cluster cluster = tree.clusters[c];
    if (cluster.end - cluster.begin <= leaf_size) continue;
    double lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
    for (int k = cluster.begin; k < cluster.end; ++k)
      for (int d = 0; d < 2; ++d) {
        const double v = point[2 * std::size_t(tree.order[std::size_t(k)]) + std::size_t(d)];
        lo[d] = std::min(lo[d], v);
        hi[d] = std::max(hi[d], v);
      }
    const std::size_t axis = (hi[1] - lo[1] > hi[0] - lo[0]) ? 1 : 0;
    const auto first = tree.order.begin() + cluster.begin, last = tree.order.begin() + cluster.end;
    // The index tie-break makes the order total, so coincident points always sort the same way.
    std::sort(first, last, [&](int a, int b) {
      const double pa = point[2 * std::size_t(a) + axis], pb = point[2 * std::size_t(b) + axis];
      return pa < pb || (pa == pb && a < b);
    });
    // Range [10, 15) splits at 12 into 2 and 3 nodes. A divided cluster has at least two, so
    // neither child is empty.
    const int middle = cluster.begin + (cluster.end - cluster.begin) / 2;
    tree.clusters[c].first_child = int(tree.clusters.size());
    Cluster left{cluster.begin, middle, {0, 0}, {0, 0}, -1}, right{middle, cluster.end, {0, 0}, {0, 0}, -1};
    fit_box(left, tree.order, extent);
    fit_box(right, tree.order, extent);
    tree.clusters.push_back(left);
    tree.clusters.push_back(right);
  }
  return tree;
}

std::vector<BlockPair> partition_blocks(const ClusterTree& tree, double eta) {
  return partition_blocks(tree, tree, eta, {});
}

std::vector<BlockPair> partition_blocks(const ClusterTree& rows, const ClusterTree& columns, double eta,
                                        std::span<const double> least_gap) {
  assert(eta > 0.0 && !rows.clusters.empty() && !columns.clusters.empty());
  assert(least_gap.empty() || least_gap.size() == columns.clusters.size());
  std::vector<BlockPair> blocks;
  std::vector<std::pair<int, int>> pending{{0, 0}};
  while (!pending.empty()) {
    const auto [a, b] = pending.back();
    pending.pop_back();
    const Cluster& ca = rows.clusters[std::size_t(a)];
    const Cluster& cb = columns.clusters[std::size_t(b)];
    const double gap = distance(ca, cb);
    // With eta 2, diameters 1 and 3 and a gap of 0.5, the pair is admissible: 1 <= 2 * 0.5. The
    // least gap must be strictly exceeded.
    if ((least_gap.empty() || gap > least_gap[std::size_t(b)]) && std::min(diameter(ca), diameter(cb)) <= eta * gap) {
      blocks.push_back({a, b, true});
      continue;
    }
    const bool leaf_a = ca.first_child < 0, leaf_b = cb.first_child < 0;
    if (leaf_a && leaf_b) {
      blocks.push_back({a, b, false});
      continue;
    }
    // Divide what can be divided; pushed in reverse so that blocks come out
    // row cluster by row cluster.
    const int a0 = leaf_a ? a : ca.first_child, a1 = leaf_a ? a : ca.first_child + 1;
    const int b0 = leaf_b ? b : cb.first_child, b1 = leaf_b ? b : cb.first_child + 1;
    // The stack pops last in, first out: children (a0, b0) come first, then (a0, b1), (a1, b0),
    // (a1, b1).
    for (int i = a1; i >= a0; --i)
      for (int j = b1; j >= b0; --j) pending.push_back({i, j});
  }
  return blocks;
}

std::vector<std::vector<std::size_t>> group_by_row_cluster(std::span<const BlockPair> blocks, std::size_t begin,
                                                           std::size_t end, std::size_t clusters) {
  std::vector<std::vector<std::size_t>> groups;
  std::vector<int> group_of(clusters, -1);
  for (std::size_t k = begin; k < end; ++k) {
    // This refers into group_of, which never grows, so adding a group below cannot invalidate it.
    int& g = group_of[std::size_t(blocks[k].row_cluster)];
    if (g < 0) {
      g = int(groups.size());
      groups.emplace_back();
    }
    groups[std::size_t(g)].push_back(k);
  }
  return groups;
}
