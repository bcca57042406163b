// Assembles the system of the charge densities, adds the diagonal, right-hand side and accumulated charges, scales the rows and solves (skipped for stored results).
#pragma once

#include "solver/run/run_state.h"

// The whole stage: prepares the kernel geometry (in every run mode, stored
// results included), creates external_rhs and system_matrix, and unless
// use_stored_results is 1 sets the system up and solves it into
// charge_density (last_node + 5 entries, zero-filled first).
// A system without a solution ends the run (RunError) after
// "\n Sorry ! No Solution Possible ! \n " on the console; charge_density
// then stays zero and nothing is written.
void set_up_and_solve(RunState& run);

// The two halves of a solving run, for timing them apart: everything up to
// and including the row scaling (kernel preparation, matrix, assembly,
// diagonal, right-hand side, accumulated charges), then the linear solve.
void assemble_and_scale(RunState& run);
void solve_scaled_system(RunState& run);
