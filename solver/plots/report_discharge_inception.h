// The console report of the discharge inception.
#pragma once

#include "solver/plots/discharge_inception.h"
#include "solver/problem/problem_model.h"

void report_discharge_inception(const ProblemModel& model, const InceptionSettings& settings,
                                const InceptionResult& result);
