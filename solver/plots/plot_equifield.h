// Run mode 5: lines of equal field intensity, written to "norvex.eqf".
//
// Around one boundary the line on which the peak resultant field (side 1)
// equals a value typed in: from every node whose own stress reaches the
// value the point where the field has fallen to it is sought outward along
// the node's normal, and where the boundary stress crosses the value between
// two nodes the crossing point on the element is added. Pieces of the line
// are separated by breaks (an empty line in the file).
#pragma once

#include <vector>

#include "solver/evaluation/find_near_elements.h"
#include "solver/evaluation/solution.h"

// The option's console dialogue: asks for the intensity, then for a
// boundary again and again, each time tracing the line around it and
// writing "norvex.eqf" in the working directory (the last attempt stays);
// ends at the end of the input.
//
// Inputs:
//   solution  the model and node results (V/m) as solved or stored
// Throws RunError naming the file when it cannot be written.
void plot_equifield(const Solution& solution);

// One entry of the line: a point (m) or a break between pieces.
struct EquifieldEntry {
  double r = 0.0;
  double z = 0.0;
  bool is_break = false;
};

struct EquifieldLine {
  std::vector<EquifieldEntry> entries;  // in order along the boundary
  // Nodes from which the field was not seen to fall to the intensity within
  // the search reach (the line breaks there).
  int nodes_out_of_reach = 0;
  double search_reach = 0.0;  // m, the outward distance searched from each node
};

// The line of equal field intensity around one boundary.
//
// Inputs:
//   solution  the model and node results (V/m)
//   b         boundary index, 0-based, within 0..last_boundary
//   target    the intensity, V/m, above 0
// Outputs:
//   scratch   the only thing written
// Returns the entries along the boundary (m) with their breaks, the nodes
// out of reach and the reach searched (m).
EquifieldLine trace_equifield_line(const Solution& solution, int b, double target, LocateTable& scratch);
