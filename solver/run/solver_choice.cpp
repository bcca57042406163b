/*
 * Turns a solver word into its choice and back; spelling and case must match exactly.
 */
#include "solver/run/solver_choice.h"

std::optional<SolverChoice> parse_solver_choice(const std::string& word) {
  if (word == "dense") return SolverChoice::dense;
  if (word == "compressed") return SolverChoice::compressed;
  if (word == "auto") return SolverChoice::automatic;
  return std::nullopt;
}

const char* solver_choice_word(SolverChoice choice) {
  switch (choice) {
    case SolverChoice::dense: return "dense";
    case SolverChoice::compressed: return "compressed";
    // Leaves the switch for the return below, which also serves a value outside the enumeration.
    case SolverChoice::automatic: break;
  }
  return "auto";
}
