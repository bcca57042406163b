// Which solver a solving run uses for its system: the dense elimination,
// the compressed matrix with the iterative solve, or the one that suits the
// problem (automatic).
#pragma once

#include <optional>
#include <string>

enum class SolverChoice { automatic, dense, compressed };

// Nodes from which the automatic choice takes the compressed solver, for a
// real or a complex system. It is faster from about 1000 nodes on for a
// real system (measured on the sphere above the plane: set-up and solve
// 0.56 s against 3.8 s at 4000 nodes on one thread) and at 2000 nodes
// already for a complex one (a coated sphere in a capacitive-resistive
// field: 0.67 s against 1.25 s, and 1.8 s against 7.1 s at 4000 nodes), and
// needs a fraction of the memory; below this size the exact elimination is
// kept, so that every example and test problem (up to 5000 nodes) keeps its
// results.
inline constexpr int compressed_solver_nodes = 6000;

// The choice named by a word: "dense", "compressed" or "auto".
//
// Inputs:
//   word  as typed
// Returns the choice, nothing for any other word.
std::optional<SolverChoice> parse_solver_choice(const std::string& word);

// The word of a choice ("dense", "compressed", "auto").
const char* solver_choice_word(SolverChoice choice);
