// Refuses results that are not finite numbers before anything reports them:
// a value beyond double precision (inf) or without meaning (nan) would pass
// into every file and listing as if it were a result.
#pragma once

#include <span>

#include "solver/base/complex.h"
#include "solver/problem/problem_model.h"
#include "solver/run/run_state.h"

// Refuses charge densities that are not finite.
//
// Inputs:
//   model    the discretized model (nodes 0..last_node are checked)
//   density  per node, over eps0, V/m (entries beyond its size are not read)
// Throws RunError naming the first node (and its boundary) whose density is
// not finite.
void check_finite_densities(const ProblemModel& model, std::span<const Complex> density);

// Refuses collocation results that are not finite: the potential, the field
// components and stresses of both sides, and the resultant stress (the peak
// of the rotating field) each side reports.
//
// Inputs:
//   run  the node results (V, V/m), last_node + 5 entries each
// Throws RunError naming the first quantity and node that is not finite.
void check_finite_node_results(const RunState& run);

// Refuses an integrated charge that is not finite.
//
// Inputs:
//   b       boundary index, 0-based (named 1-based in the message)
//   charge  the boundary's integrated charge (pC; planar pC/m)
// Throws RunError naming the boundary when charge is not finite.
void check_finite_boundary_charge(int b, Complex charge);
