// A run on stored results takes the solution of an earlier solving run from
// its files: the charge densities from "norvex.q", the node results and the
// node of the highest stress from "norvex.rsl". Reading only: the reports
// that follow list them.
#pragma once

#include "solver/run/run_state.h"

// Reads the solution of an earlier solving run.
//
// Inputs:
//   run  model (the problem the files belong to), directory
// Outputs:
//   run.charge_density   over eps0, V/m, nodes 0 to last_node
//   run.node_potential ... node_et2  V, V/m, last_node + 5 entries (the
//                                    margin zero)
//   run.max_stress_node  0-based
// Throws RunError naming the file when it cannot be read, ends early, holds
// something that is not a number or a value that is not finite, or names a
// node of the highest stress outside the problem, and (with "solve again")
// when a file is not the one the record norvex.fpr lists (the stored results
// do not belong together).
void read_stored_results(RunState& run);

// The two halves of it: "norvex.q" into run.charge_density, and "norvex.rsl"
// into the node results and run.max_stress_node; each throws as above.
void read_stored_charges(RunState& run);
void read_stored_node_results(RunState& run);
