// Turns one contour segment, right after its block is read, into elements of
// equal parameter steps: places its nodes, fills the element and junction
// arrays of the model and lists every node in the echo. A segment after the
// first of its boundary starts at the end node of the one before; where an
// elliptic arc meets another segment the arc or the junction node is moved so
// that the contour stays continuous, and the echo reports the correction.
#pragma once

#include <array>
#include <cstdio>

#include "solver/problem/problem_model.h"
#include "solver/problem/segment_kinds.h"

// One segment block as read from the problem file.
struct SegmentInput {
  int kind = 0;            // 1 to 5
  int elements = 0;        // at least 1
  double sur_rho = 1e25;   // Ohm, surface resistivity of the segment
  // The fixed data as read, in file order (segment_kind_table): kind 1 {z};
  // kind 2 {r}; kind 3 {r at the starting z, alpha in degrees}; kind 4
  // {rc, zc, A, B}; kind 5 {r1, z1}. Metres, degrees.
  std::array<double, most_fixed_values> fixed{};
  double start = 0.0;      // starting parameter (kind 4: degrees; kind 5: r2)
  double end = 0.0;        // ending parameter (kind 4: degrees; kind 5: z2)
};

// What one segment hands to the next, and the node counter.
struct ContourState {
  int previous_kind = 0;        // kind of the previous segment of the boundary, after conversion; 0 at its start
  double previous_end = 0.0;    // its ending parameter (degrees for an arc); kept across boundaries
  double previous_sweep = 0.0;  // its sweep in degrees, for an arc
  int last_element = -1;        // Q: index of the last element placed so far
  int first_node = 0;           // first node of the current boundary
  // An angled line's last element that the arc after it has laid along the
  // r axis (its z no longer tells its points apart), or -1. Set by the
  // segment that moved it; the reader refuses such a contour.
  int flattened_element = -1;
};

// Discretizes one segment into elements of equal parameter steps: nodes
// state.last_element + 1 to state.last_element + elements (and, at the end of
// an open boundary, the end node after them).
//
// Inputs:
//   model    reads boundary_type, boundary_closed and segment_count of b; the
//            node arrays grown to hold index last_element + elements + 1 and
//            junction row b to hold s (the caller's job)
//   b        boundary, 0-based
//   s        segment within the boundary, 0-based, below segment_count[b]
//   segment  the segment's block as read (metres, degrees, Ohm)
//   state    what the previous segment handed on
// Outputs:
//   model    the node and element arrays of those nodes (m, rad); the
//            junction node moved onto an arc that follows a straight
//            segment; the junction entries of segment s (and of s - 1 when
//            the junction is moved); boundary_elements[b]
//   state    handed on to the next segment: last_element raised by elements
//   echo     the correction lines, the parameter line and the node listing
void discretize_segment(ProblemModel& model, int b, int s, const SegmentInput& segment,
                        ContourState& state, std::FILE* echo);
