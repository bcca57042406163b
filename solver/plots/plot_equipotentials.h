// Run mode 3: equipotential lines traced through the field, written to
// "norvex.eqp", "norvex.eqp_cfg" and, how each line ended, "norvex.eqp_end".
#pragma once

#include <span>

#include "solver/plots/field_probe.h"
#include "solver/problem/problem_model.h"
#include "solver/evaluation/solution.h"

// The option on a solution: every value from field_at_point, the sum of a
// free point on `threads` threads (0: every core).
//
// Throws RunError naming a file that cannot be written.
void plot_equipotentials(const Solution& solution, int threads);

// The option with the field seen through a probe: the console dialogue, the
// start search from the electrodes along their normals, the tracing, and
// the three files in the working directory.
//
// Inputs:
//   model         the discretized model
//   normal_angle  per node, rad, the boundary normal into dielectric 1; at
//                 least last_node + 1 entries
//   probe         the field at a point
// Throws RunError naming a file that cannot be written.
void plot_equipotentials(const ProblemModel& model, std::span<const double> normal_angle, const FieldProbe& probe);
