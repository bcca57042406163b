// Potential and field on both sides of every collocation node, once the
// charge densities are solved, and the node of the highest stress.
//
// Smooth node: the sum of all elements at the node plus the field of the
// node's own sheet charge, +-q/2 along the normal. Corner (segment junction):
// the field at a point just off the node. Triple point (end of a dielectric
// interface on a conductor node): both nodes take the field at points a
// quarter of an element away from the junction. Every reported potential and
// field component carries the uniform external field exactly once, on
// conductor and dielectric nodes alike.
//
// Each node is evaluated on its own (the first pass writes entry M only and
// reads no result of another node: the points just off corners are summed as
// free points, never blended from stored results), so the nodes may be
// spread over threads, each with its own LocateTable, without changing a
// digit; the maximum is then picked in node order. The triple-point pass
// follows the first pass.
#pragma once

#include <span>
#include <vector>

#include "solver/evaluation/find_near_elements.h"
#include "solver/base/complex.h"
#include "solver/numerics/constant_tables.h"
#include "solver/problem/problem_model.h"

struct Solution;

// The nine result arrays, per node (entries 0 to last_node are written; the
// side-2 arrays only for dielectric nodes, they are left as they are
// elsewhere and the caller zero-fills them first). Potential in V, the rest
// in V/m: r and z components, normal component er cos(n) + ez sin(n) and
// tangential component er sin(n) - ez cos(n), n the node's normal angle.
struct CollocationResults {
  std::span<Complex> potential;
  std::span<Complex> er1, ez1, en1, et1;  // side 1 (into dielectric 1; a conductor's outer side)
  std::span<Complex> er2, ez2, en2, et2;  // side 2, dielectric nodes only
};

struct MaximumStress {
  int node = 0;        // node of the highest peak stress of the system (the first visited wins a tie)
  double phase = 0.0;  // rad, time angle at which the field of that node peaks (on its stronger side)
};

// What the elements give at a node.
struct NodeSum {
  Complex potential{};  // V
  Complex er{};         // V/m, r (planar x) component
  Complex ez{};         // V/m, z (planar y) component
};

// The points at which the evaluation sums the elements: every node (point m
// is node m), then the points just off the corners, node by node (one, and
// a second on the opposite side of a two-sided node), then the two points
// beside each triple point (towards the dielectric end's normal, then
// away).
struct CollocationPoint {
  int node = -1;            // >= 0: the node itself, its elements in the node's modes; -1: a free point
  double r = 0.0, z = 0.0;  // m: where the kernels are evaluated (a free point as free_point_field clamps it)
  double listed_r = 0.0, listed_z = 0.0;  // m, a free point as find_near_elements is asked about it
};
struct CollocationPoints {
  std::vector<CollocationPoint> points;
  std::vector<int> corner_point;  // per node: its first point off the corner, -1 for a node that is none
  std::vector<int> triple_point;  // per node: the first point beside the triple point of a dielectric end, -1
};

// Lists the points of the evaluation of `model`.
//
// Inputs:
//   model         the discretized model
//   normal_angle  per node, rad, at least last_node + 1 entries
// Returns the points (see CollocationPoints); corner_point and triple_point
//   with last_node + 1 entries.
CollocationPoints collocation_points(const ProblemModel& model, std::span<const double> normal_angle);

// Evaluates every collocation node (first pass, shared over threads), then
// the triple points, and picks the node of the highest peak stress.
//
// Inputs:
//   model           the discretized model
//   charge_density  per node, surface charge density over eps0, V/m; at
//                   least last_node + 1 entries
//   external_field  uniform external field along +z, V/m
//   normal_angle    per node, rad in [0, 2 pi), at least last_node + 1 entries
//   tables          the kernels' constant tables
//   threads         threads of the first pass (0: every core), each with a
//                   LocateTable of its own
//   points, sums    optional: the sums of the elements at every point of
//                   collocation_points (raw: neither the sheet charge nor
//                   the external field), taken instead of being formed here
// Outputs:
//   scratch  reused for the triple-point pass
//   out      entries 0 to last_node written (see CollocationResults); every
//            span at least last_node + 1 entries
// Returns the node of the highest stress (0-based) and its time angle.
MaximumStress evaluate_collocation_nodes(const ProblemModel& model, std::span<const Complex> charge_density,
                                         double external_field, std::span<const double> normal_angle,
                                         const ConstantTables& tables, LocateTable& scratch,
                                         const CollocationResults& out, int threads = 0,
                                         const CollocationPoints* points = nullptr, std::span<const NodeSum> sums = {});

// The same on a solution. Prints nothing: the listings are the report
// stage's. When solution.collocation_compression.wanted is set (a system
// solved in compressed form), the sums come from the far field of low-rank
// blocks to the accuracy set there (collocation_far_field.h), and its
// summary is filled in; otherwise every sum is formed element by element.
//
// Inputs:
//   solution  model, tables, charge_density and normal_angle as solved;
//             node_potential ... node_et2 with last_node + 5 zero-filled entries
//   threads   threads of the first pass (0: every core)
// Outputs:
//   solution  node_potential ... node_et2 (V, V/m), max_stress_node,
//             max_stress_phase (rad)
void evaluate_collocation_nodes(Solution& solution, int threads);

// Potential and field at a node from all elements, each integrated on one
// interval (the elements that end at the node in the kernel's own mode);
// neither the node's own sheet-charge field nor the external field.
//
// Inputs:
//   model           the discretized model
//   j               node index, 0-based, at most last_node
//   charge_density  per node, over eps0, V/m; at least last_node + 1 entries
//   tables          the kernels' constant tables
// Returns the sums (V, V/m).
NodeSum sum_at_node(const ProblemModel& model, int j, std::span<const Complex> charge_density,
                    const ConstantTables& tables);
