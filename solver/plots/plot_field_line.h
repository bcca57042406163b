// Run mode 6: a field line traced from a typed-in point, written to
// "norvex.fld", with how its two ends came about in "norvex.fld_end".
#pragma once

#include <span>

#include "solver/plots/conductor_outlines.h"
#include "solver/plots/trace_field_line.h"
#include "solver/evaluation/solution.h"

// The option: asks for a start point (above the ground plane, inside the
// window, right of the axis), traces the line and writes "norvex.fld" and
// "norvex.fld_end" in the working directory.
//
// Inputs:
//   solution  the model, charges and node results
//   threads   threads sharing each free-point sum (0: every core)
// Throws RunError naming a file that cannot be written.
void plot_field_line(const Solution& solution, int threads);

// How the option traces on a model: the first step of the equipotential
// tracer (tracer_base_step), the default window, its longest step, and a
// position error per step of 1e-5 of the node box's larger side (or of the
// first step, if larger).
//
// Inputs:
//   model       the discretized model
//   conductors  the outlines a line ends on (kept by reference: they must
//               outlive the result)
// Returns the settings (m).
FieldLineTrace field_line_trace(const ProblemModel& model, std::span<const ConductorOutline> conductors);
