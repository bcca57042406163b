/*
 * Builds the texts that name a matrix row by its node and boundary and say why the row is refused.
 */
#include "solver/run/row_failure_messages.h"

std::string node_text(const ProblemModel& m, int n) {
  // A negative index means the node lies in no boundary, and the text then leaves the boundary
  // out. Indices start at 0 but are shown from 1, so index 0 reads "boundary 1".
  const int b = boundary_of_node(m, n);
  return "node " + std::to_string(n) + (b >= 0 ? " (boundary " + std::to_string(b + 1) + ")" : "");
}

std::string zero_row_message(const ProblemModel& m, int n) {
  return "The row of " + node_text(m, n) + " is zero: its condition involves no charge at all " +
         "(a conductor node on the ground plane " + (m.geometry == Geometry::axisymmetric ? "z" : "y") +
         " = 0 has this row).";
}

std::string zero_diagonal_message(const ProblemModel& m, int n) {
  return "The diagonal entry of " + node_text(m, n) + " is zero, so its row cannot be scaled.";
}

std::string not_finite_row_message(const ProblemModel& m, int n) {
  return "The row of " + node_text(m, n) + " holds a value that is not a finite number " +
         "(look at the node's materials, resistivities and element sizes).";
}
