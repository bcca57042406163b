// Which boundary elements a point projects onto, and the geometric tolerance
// within which the point counts as lying on one of them.
#pragma once

#include <vector>

#include "solver/problem/problem_model.h"

// Scratch list of the elements a point projects onto, owned by the caller and
// reused from one evaluation to the next. Entry k: start node and end node of
// the k-th listed element, in listing order. It grows as needed (a point can
// project onto any number of elements); once it has grown, evaluations
// allocate nothing.
struct LocateTable {
  std::vector<int> start_node;  // per listed element: its start node
  std::vector<int> end_node;    // per listed element: its end node
  // m, per listed element: the distance within which a point lies on it,
  // same_place_fraction of its length (a fraction of the element, so that
  // moving the origin or changing the unit of length moves nothing).
  std::vector<double> reach;
};

// Returns an empty table with room for the usual worst case (80 elements),
// so that ordinary evaluations never allocate.
LocateTable make_locate_table();

struct NearElements {
  int last_listed = -1;  // index of the last listed element in the table, -1 when none
};

// Lists every element whose closed extent a point projects onto: the foot
// of the perpendicular falls on a straight element, or the ray from an arc's
// centre through the point meets the arc (within same_place_fraction of its
// sweep). Elements are visited boundary by boundary, by start node.
//
// Inputs:
//   model  the discretized model
//   r, z   the point, m (planar: x, y), taken as given (no clamping)
// Outputs:
//   table  overwritten: the listed elements' start and end nodes (0-based)
//          and their reach (m); the only thing written
// Returns the index of the last listed element.
NearElements find_near_elements(const ProblemModel& model, double r, double z, LocateTable& table);

// Returns true if distance d (m) lies within the tolerance tol (m): below
// it, or differing from it by less than 2e-4 tol.
bool within_tolerance(double d, double tol);
