// Run mode 6: a field line traced from a typed-in point, written to
// "norvex.fld", with how its two ends came about in "norvex.fld_end".
#pragma once

#include <span>

#include "solver/plots/conductor_outlines.h"
#include "solver/plots/trace_field_line.h"
#include "solver/evaluation/solution.h"

void plot_field_line(const Solution& solution, int threads);

// How the option traces on `model`: the first step of the equipotential
// tracer, the default window, its longest step, and a position error per
// step of 1e-5 of the node box's larger side.
FieldLineTrace field_line_trace(const ProblemModel& model, std::span<const ConductorOutline> conductors);
