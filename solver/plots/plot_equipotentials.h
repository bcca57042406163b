// Run mode 3: equipotential lines traced through the field, written to
// "norvex.eqp", "norvex.eqp_cfg" and, how each line ended, "norvex.eqp_end".
#pragma once

#include <span>

#include "solver/plots/field_probe.h"
#include "solver/problem/problem_model.h"
#include "solver/evaluation/solution.h"

// The option on the run's solution: every value from field_at_point.
void plot_equipotentials(const Solution& solution, int threads);

// The option with the field seen through `probe`: the console dialogue, the
// start search from the electrodes along normal_angle (rad per node, the
// boundary normal into dielectric 1), the tracing, and the three files in
// the working directory.
void plot_equipotentials(const ProblemModel& model, std::span<const double> normal_angle, const FieldProbe& probe);
