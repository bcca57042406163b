// Potential and field at an arbitrary point of the r-z (planar: x-y)
// half-plane from the solved charge densities.
//
// Three situations: the point coincides with a boundary node (the node's
// stored results are returned), lies on an element between its nodes (the two
// nodes' stored results are blended linearly), or lies off every boundary
// (all elements are summed with the coefficient kernels and the uniform
// external field is superimposed). The stored node results already carry the
// external field, so it is added in the last situation only.
//
// Nothing here writes to the model or to any shared array and nothing
// allocates once the caller's LocateTable has grown (unless the sum of a free
// point is itself shared out, below): the evaluation may run on many threads
// at once, each with its own LocateTable.
//
// The sum over the elements of a free point can be shared out over
// `threads` threads: each computes the terms of some elements, and the terms
// are then added in element order by one thread, so the result is the same
// bit for bit whatever the count. Worth it for a lone evaluation (the
// tracers; at most 4 threads and 250 elements a thread); inside a parallel
// loop the sum stays on its thread.
#pragma once

#include <span>

#include "solver/evaluation/find_near_elements.h"
#include "solver/base/complex.h"
#include "solver/numerics/constant_tables.h"
#include "solver/problem/problem_model.h"

struct Solution;

// Result of one evaluation.
struct PointField {
  int on_interface = 0;  // 1 if the point lies on a dielectric-dielectric boundary (both sides returned)
  Complex potential{};   // V
  Complex er1{};         // V/m, r (planar x) component; side 1 on an interface
  Complex ez1{};         // V/m, z (planar y) component; side 1 on an interface
  double peak1 = 0.0;    // V/m, peak of the rotating field (er1, ez1)
  Complex er2{};         // V/m, side 2; (0, 0) unless on_interface
  Complex ez2{};         // V/m, side 2; (0, 0) unless on_interface
  double peak2 = 0.0;    // V/m, peak of (er2, ez2); 0 unless on_interface
  // The point actually evaluated, m. In axisymmetric geometry a free point
  // with negative r is evaluated on the axis, r = 0 (nothing lies left of
  // the axis of rotation); callers that step a point on continue from here.
  // Planar x is an ordinary coordinate and is never changed.
  double r = 0.0;
  double z = 0.0;
};

// The stored results at the collocation nodes, per node (entries 0 to
// last_node are read, and only for the nodes a point hits). V and V/m.
struct NodeResultsView {
  std::span<const Complex> potential;
  std::span<const Complex> er1;
  std::span<const Complex> ez1;
  std::span<const Complex> er2;
  std::span<const Complex> ez2;
};

// The full evaluation at a point: a node's stored results, a blend of the
// two nodes of the element it lies on, or the sum of a free point.
//
// Inputs:
//   model           the discretized model
//   r, z            the point, m (planar x, y)
//   charge_density  per node, surface charge density over eps0, V/m; at
//                   least last_node + 1 entries
//   node_results    the stored results at the nodes (V, V/m)
//   tables          the kernels' constant tables
//   threads         for the sum of a free point (0: every core)
// Outputs:
//   scratch  the elements the point projects onto (the only thing written)
// Returns the potential and field at the point (see PointField).
PointField field_at_point(const ProblemModel& model, double r, double z, std::span<const Complex> charge_density,
                          const NodeResultsView& node_results, const ConstantTables& tables, LocateTable& scratch,
                          int threads = 1);

// The same with the solution's model, charges, node results and tables, on
// one thread (for callers that run many evaluations side by side). r, z in m.
PointField field_at_point(const Solution& solution, double r, double z, LocateTable& scratch);
// The same with the sum of a free point on `threads` threads (0: every
// core), for callers that evaluate one point after the other (the tracers).
PointField field_at_point(const Solution& solution, double r, double z, LocateTable& scratch, int threads);

// Situation 3 alone: the sum over all elements plus the external field, for a
// point known to lie off the boundary. Used where the point is placed off
// the boundary on purpose and the stored node results must not be read
// (they may be in the making).
//
// Inputs:
//   model           the discretized model
//   r, z            the point, m; an axisymmetric r below 0 is evaluated at
//                   0 (see PointField::r)
//   charge_density  per node, over eps0, V/m; at least last_node + 1 entries
//   tables          the kernels' constant tables
//   near, listed    find_near_elements' result for this very point (they
//                   choose the finer integration of the elements close by)
//   threads         threads sharing the sum (0: every core; at most 4, and
//                   only with 250 elements a thread)
// Returns side 1 only (on_interface 0): potential, field and its peak.
PointField free_point_field(const ProblemModel& model, double r, double z, std::span<const Complex> charge_density,
                            const ConstantTables& tables, const NearElements& near, const LocateTable& listed,
                            int threads = 1);

// The field kernel's integration mode of element s -> e at a free point, as
// free_point_field chooses it: the elements listed for the point (those it
// projects onto) close to it are integrated on sub-intervals, every other
// element on one interval.
//
// Inputs:
//   model         the discretized model
//   r, z          the point as free_point_field evaluates it (PointField::r, z), m
//   s, e          the element's start and end node
//   near, listed  find_near_elements' result for the point as given to free_point_field
// Returns the mode (integration_mode_fine, _medium, or a one-interval mode).
int free_point_integration_mode(const ProblemModel& model, double r, double z, int s, int e, const NearElements& near,
                                const LocateTable& listed);
