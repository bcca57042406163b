/*
 * Checks where an element ends and how the model's arrays are resized, on models filled in by hand
 * instead of read from a file. The same two-boundary model serves the end-point tests and the
 * first sizing test; the last test builds one with many boundaries and few nodes.
 */
#include <gtest/gtest.h>

#include "solver/problem/problem_model.h"

namespace {

// Two boundaries: an open one of two segments (3 + 4 elements, nodes 0..7)
// and a closed one of one segment of 4 elements (nodes 8..11).
ProblemModel two_boundaries() {
  ProblemModel m;
  m.last_boundary = 1;
  ensure_junction_capacity(m, 0, 0);
  ensure_boundary_capacity(m, 1);
  m.boundary_closed = {0, 1};
  m.last_junction = {0, -1};
  // Three entries per boundary: first node, last element, last node. The open boundary has
  // elements 0 to 6 and nodes to 7; in the closed one element 11 is also the last node.
  m.boundary_node_range = {0, 6, 7, 8, 11, 11};
  m.junction_element[0][0] = 2;
  m.junction_node[0][0] = 3;
  // Deliberately unlike node_param[3], about 0.3, so a test can tell which of the two was used.
  m.junction_param[0][0] = 0.75;
  m.last_node = 11;
  ensure_node_capacity(m, 11);
  for (int i = 0; i <= 11; ++i) m.node_param[i] = double(i) * 0.1;
  return m;
}

TEST(ElementEnd, junction_element_ends_at_the_junction_parameter) {
  const ProblemModel m = two_boundaries();
  EXPECT_EQ(element_end(m, 2).node, 3);
  EXPECT_EQ(element_end(m, 2).param, 0.75);
  EXPECT_EQ(element_end(m, 1).node, 2);
  EXPECT_EQ(element_end(m, 1).param, m.node_param[2]);
}

TEST(ElementEnd, closing_element_ends_at_the_first_node) {
  const ProblemModel m = two_boundaries();
  // Element 11 wraps round to node 8; there is no node 12.
  EXPECT_EQ(element_end(m, 11).node, 8);
  EXPECT_EQ(element_end(m, 11).param, m.node_param[8]);
  EXPECT_EQ(element_end(m, 10).node, 11);
}

TEST(ProblemModelSizing, resize_keeps_contents_and_adds_margin) {
  ProblemModel m = two_boundaries();
  resize_after_reading(m);
  // 12 nodes grow to 16 and 2 boundaries to 3, hence 9 range entries.
  EXPECT_EQ(m.node_r.size(), 16u);
  EXPECT_EQ(m.boundary_type.size(), 3u);
  EXPECT_EQ(m.boundary_node_range.size(), 9u);
  EXPECT_EQ(m.boundary_node_range[4], 11);
  EXPECT_EQ(m.node_param[11], 11 * 0.1);
}

TEST(ProblemModelSizing, many_small_boundaries_keep_their_ranges) {
  // More boundaries than nodes + 5 / 3: the node ranges must not be cut.
  ProblemModel m;
  m.last_boundary = 9;
  ensure_boundary_capacity(m, 9);
  for (int b = 0; b < 30; ++b) m.boundary_node_range[b] = b;
  m.last_node = 9;
  ensure_node_capacity(m, 9);
  resize_after_reading(m);
  // Entry 29 is the last of the ten boundaries' 30, so any cut would lose it.
  EXPECT_EQ(m.boundary_node_range[29], 29);
}

}  // namespace
