// The solution's check of itself: the conditions the system was built from,
// evaluated from the node results of the collocation evaluation, which
// integrates the elements along a path of its own, independent of the
// matrix. A sound solve meets them to the accuracy of the integration; a
// wrong one (a fault of the geometry, the assembly or the elimination) does
// not.
#pragma once

#include <cstdio>

#include "solver/run/run_state.h"

// Largest relative residual a solution may have. The solves of the
// examples and the validation cases stay below 1e-14, the tests below 1e-9,
// coatings a ten-thousandth of their radius thick too (measured):
// the evaluation integrates the elements at a node as the assembly does, so
// a sound solve meets its rows to rounding. The bound leaves three orders of
// magnitude over the worst measured for more extreme shapes and conditioning,
// and still catches a density wrong by 1 % at a single node of forty.
inline constexpr double solution_check_bound = 1e-6;

// Largest miss of Gauss's law at a smooth conductor node (the normal field
// on a body's metal side, or the jump across a sheet less its charge),
// relative to the largest charge density over eps0 of the nodes checked.
// The conductor rows state potentials only, so the law holds to
// discretization accuracy, converging at second order under refinement.
// Measured: at most 3.3e-3 on the examples and the validation cases (the
// rod electrode's tip); on the coarsest fixtures 3.4e-2 (a floating ellipse
// of 8 elements) and 5.9e-2 (a rod of 6 elements, open at its top, in the
// error estimate's finer mesh); 8.1e-2 on a 10:1 ellipse of 16 elements
// whose highest stress is then 9 % low. A circle integrated along another
// path than its nodes (its arc not starting at 0 degrees) misses it by 0.50
// to 0.64 at 16 to 1024 elements. The bound lies over three times above the
// coarsest fixture's and two and a half times below that fault.
inline constexpr double gauss_law_bound = 0.2;

struct SolutionCheck {
  bool done = false;
  double potential_scale = 0.0;  // V: largest given potential, floating potential or E0 times height
  double field_scale = 0.0;      // V/m: highest resultant stress of any node
  // Conductor nodes: |potential - the boundary's potential| / potential_scale.
  double potential_residual = 0.0;
  int potential_node = -1;
  // Smooth interface nodes: |y1 En1 - y2 En2| / (max |y| field_scale).
  double field_residual = 0.0;
  int field_node = -1;
  // Floating conductors: |net charge| / sum of the elements' |charge|.
  double charge_residual = 0.0;
  int charge_boundary = -1;
  // Nodes whose rows state another condition, left out.
  int corners_left_out = 0;        // interface nodes at segment junctions (no normal there)
  int triple_points_left_out = 0;  // interface ends on a conductor and the conductor nodes there
  int other_left_out = 0;          // interface nodes with surface conduction, zero-normal-field rows, accumulated charge
  // Interface nodes near an element of another part of the contours: their
  // rows integrate it on sub-intervals, the node evaluation on one interval,
  // so the normal field reported there is coarser than the row.
  int near_elements_left_out = 0;
  // Gauss's law at smooth conductor nodes: on a body with the medium on
  // side 1 |En1 - q|, the normal field on the metal side; on an open sheet
  // |En1 - En2 - q| with En1 and En2 taken just off its two sides. Relative
  // to gauss_scale, the largest |q| of the nodes checked (V/m): the field
  // they carry on the medium side, or across the sheet. (The highest stress
  // of the report lies at an edge or a corner where one is present, whose
  // singular value would blunt the check.)
  double gauss_scale = 0.0;
  double gauss_residual = 0.0;
  int gauss_node = -1;
  bool gauss_on_sheet = false;  // the node of gauss_residual lies on a sheet
  // Conductor nodes left out of Gauss's law.
  int gauss_corners_left_out = 0;         // segment junctions and the ends of open contours
  int gauss_triple_points_left_out = 0;   // conductor nodes where an interface ends
  int gauss_beside_corners_left_out = 0;  // the nodes next to those: the singular density there is resolved coarsely
  int gauss_sides_left_out = 0;           // nodes of conductors whose side 1 is the metal, or undecided
  int gauss_near_elements_left_out = 0;   // closer to another element than a tenth of its length
};

// Evaluates the check of a solved run.
//
// Inputs:
//   run  the model, node results (V, V/m), charge densities (over eps0, V/m),
//        normal angles, admittivities, tables and thread count of a solved
//        (or stored) run
// Returns the residuals (relative), their nodes (0-based) and the nodes left
// out (see SolutionCheck).
SolutionCheck check_solution(const RunState& run);

// Returns the largest of the three residuals of the rows' conditions
// (relative); Gauss's law, with its own bound, is not among them.
double largest_residual(const SolutionCheck& check);

// Writes the closing note of the report: the residuals, their nodes, the
// bound and the nodes left out.
//
// Inputs:
//   out    the report stream
//   check  from check_solution
void report_solution_check(std::FILE* out, const SolutionCheck& check);

// Ends a run whose solution fails its check.
//
// Inputs:
//   run    the run checked (for the node's place and values in the message)
//   check  from check_solution
// Throws RunError "The solution fails its own check: ..." naming the node
// (or floating boundary) and the condition when the largest residual exceeds
// solution_check_bound or is not finite, or when Gauss's law is missed by
// more than gauss_law_bound.
void enforce_solution_check(const RunState& run, const SolutionCheck& check);
