// Refuses results that are not finite numbers before anything reports them:
// a value beyond double precision (inf) or without meaning (nan) would pass
// into every file and listing as if it were a result.
#pragma once

#include <span>

#include "solver/base/complex.h"
#include "solver/problem/problem_model.h"
#include "solver/run/run_state.h"

// Throws RunError naming the first node (and its boundary) whose charge
// density is not finite.
void check_finite_densities(const ProblemModel& model, std::span<const Complex> density);

// Throws RunError naming the first quantity and node of the collocation
// results that is not finite: the potential, the field components and
// stresses of both sides, and the resultant stress (the peak of the rotating
// field) each side reports.
void check_finite_node_results(const RunState& run);

// Throws RunError when the integrated charge of boundary b (pC) is not finite.
void check_finite_boundary_charge(int b, Complex charge);
