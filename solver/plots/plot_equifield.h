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

// The line of intensity target (V/m, above 0) around boundary b (0-based).
// Writes only `scratch`.
EquifieldLine trace_equifield_line(const Solution& solution, int b, double target, LocateTable& scratch);
