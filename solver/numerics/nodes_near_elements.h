// Which nodes lie so close to an element of their own or another boundary
// (one not ending at the node) that the field kernel subdivides that
// element for the node as field point.
#pragma once

#include <vector>

#include "solver/problem/problem_model.h"

// Per node, 1 when near_element_mode gives a subdividing mode for the node
// and some element that neither starts nor ends at it; 0 otherwise. The
// nodes are binned in a grid, and each element visits only the cells of
// its chord's box widened by more than the subdividing reach (a tenth of
// its length), so the work grows with the nodes near each element rather
// than with every pair; the answer is that of trying every pair.
//
// Inputs:
//   model  node_r, node_z (m) and the element data
// Returns last_node + 1 flags.
std::vector<unsigned char> nodes_near_other_elements(const ProblemModel& model);
