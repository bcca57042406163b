// The console report of the discharge inception.
#pragma once

#include "solver/plots/discharge_inception.h"
#include "solver/problem/problem_model.h"

// Prints the inception on standard output: the gas and its density, the
// critical field, the searched range and, when a line sets the inception,
// its start, factor, inception voltages and ionization zone.
//
// Inputs:
//   model     the discretized model (boundary kinds and potentials)
//   settings  the gas, pressure (bar) and temperature (degC)
//   result    from find_discharge_inception
void report_discharge_inception(const ProblemModel& model, const InceptionSettings& settings,
                                const InceptionResult& result);
