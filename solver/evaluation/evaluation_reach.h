// How far from the arrangement a point may be evaluated. Far outside any
// problem the field is below every digit the solution carries, and the
// kernels' sums of squares overflow long before the largest double (a point
// at 1e300 m gives NaN): points beyond the reach are refused, never
// evaluated.
#pragma once

#include "solver/problem/problem_model.h"

// Times the arrangement's extent that a coordinate may reach.
inline constexpr double reach_per_extent = 1e6;

// The largest magnitude a coordinate of an evaluated point may have:
// reach_per_extent times the arrangement's extent, the largest magnitude of
// any node coordinate (measured from the axis and the ground plane, which
// belong to every arrangement).
//
// Inputs:
//   model  the discretized model (nodes 0 to last_node)
// Returns the reach, m; above 0.
double evaluation_reach(const ProblemModel& model);

// Returns true when both coordinates of a point, m, are finite and of a
// magnitude within `reach` (evaluation_reach of the model, m).
bool within_evaluation_reach(double reach, double r, double z);
