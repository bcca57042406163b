// The order in which every row of the system visits the elements: boundary
// by boundary, and within a boundary by start node. The order fixes the
// order of the additions into each matrix entry, so it is part of the result.
#pragma once

#include "solver/problem/problem_model.h"

// Calls visit(p, q) for every element: p its start node, q its end node
// (p + 1, or the first node for the closing element of a closed boundary).
//
// Inputs:
//   m      the boundaries' node ranges (boundaries 0..last_boundary)
//   visit  called as (p, q), node indices 0-based, in element order
template <class Visit>
void for_each_element(const ProblemModel& m, Visit&& visit) {
  for (int b = 0; b <= m.last_boundary; ++b) {
    const int first = boundary_first_node(m, b);
    const int last_element = boundary_last_element(m, b);
    for (int p = first; p <= last_element; ++p) {
      const int q = (boundary_is_closed(m, b) && p == last_element) ? first : p + 1;
      visit(p, q);
    }
  }
}

// The same for the elements of boundary b only.
//
// Inputs:
//   m      as above
//   b      boundary index, 0..last_boundary
//   visit  called as (p, q) for b's elements, by start node
template <class Visit>
void for_each_element_of(const ProblemModel& m, int b, Visit&& visit) {
  const int first = boundary_first_node(m, b);
  const int last_element = boundary_last_element(m, b);
  for (int p = first; p <= last_element; ++p) {
    const int q = (boundary_is_closed(m, b) && p == last_element) ? first : p + 1;
    visit(p, q);
  }
}
