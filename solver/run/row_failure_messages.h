// The messages that refuse a system for one of its rows, shared by the dense
// and the compressed set-up so that a fault reads the same with either solver.
#pragma once

#include <string>

#include "solver/problem/problem_model.h"

// "node N (boundary B)", or "node N" for a node outside every boundary.
//
// Inputs:
//   model  the boundaries' node ranges
//   node   the node, 0..last_node
// Returns the text.
std::string node_text(const ProblemModel& model, int node);

// The refusal of a row whose coefficients are all zero: its condition
// involves no charge, which is what a conductor node on the ground plane
// gives (its charge and its image cancel there).
//
// Inputs:
//   model  the boundaries and the geometry (which names the plane)
//   node   the row's node
// Returns the message.
std::string zero_row_message(const ProblemModel& model, int node);

// The refusal of a row, not all zero, whose diagonal entry is zero.
std::string zero_diagonal_message(const ProblemModel& model, int node);

// The refusal of a row that holds a value that is not a finite number.
std::string not_finite_row_message(const ProblemModel& model, int node);
