// Which solver a solving run uses for its system: the dense elimination,
// the compressed matrix with the iterative solve, or the one that suits the
// problem (automatic).
#pragma once

#include <optional>
#include <string>

enum class SolverChoice { automatic, dense, compressed };

// Nodes from which the automatic choice takes the compressed solver for a
// real system: there it is faster than the elimination and needs a fraction
// of its memory (measured on the sphere above the plane: the two take about
// the same time at 4000 to 8000 nodes on one thread; below, the elimination
// is faster and exact). Every example and test problem lies below it.
inline constexpr int compressed_solver_nodes = 12000;

// The choice named by a word: "dense", "compressed" or "auto".
//
// Inputs:
//   word  as typed
// Returns the choice, nothing for any other word.
std::optional<SolverChoice> parse_solver_choice(const std::string& word);

// The word of a choice ("dense", "compressed", "auto").
const char* solver_choice_word(SolverChoice choice);
