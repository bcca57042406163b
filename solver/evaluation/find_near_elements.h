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
};

// Returns an empty table with room for the usual worst case (80 elements),
// so that ordinary evaluations never allocate.
LocateTable make_locate_table();

struct NearElements {
  int last_listed = -1;     // index of the last listed element in the table, -1 when none
  double locate_tol = 0.0;  // m, 5e-5 x the largest end-node coordinate of the listed elements;
                            // meaningless (0) when nothing is listed
};

// Lists every element whose closed extent a point projects onto: the foot
// of the perpendicular falls on a straight element, or the point's angle
// about an arc's centre lies within the arc. Elements are visited boundary
// by boundary, by start node.
//
// Inputs:
//   model  the discretized model
//   r, z   the point, m (planar: x, y), taken as given (no clamping)
// Outputs:
//   table  overwritten: the listed elements' start and end nodes (0-based);
//          the only thing written
// Returns the index of the last listed element and the tolerance (m).
NearElements find_near_elements(const ProblemModel& model, double r, double z, LocateTable& table);

// Returns true if distance d (m) lies within the tolerance tol (m): below
// it, or differing from it by less than 2e-4 tol.
bool within_tolerance(double d, double tol);
