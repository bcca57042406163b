// Assembles the system of the charge densities, adds the diagonal, right-hand side and accumulated charges, scales the rows and solves (skipped for stored results).
#pragma once

#include "solver/run/run_state.h"

void set_up_and_solve(RunState& run);
