// A run on stored results takes the solution of an earlier solving run from
// its files: the charge densities from "norvex.q", the node results and the
// node of the highest stress from "norvex.rsl". Reading only: the reports
// that follow list them.
#pragma once

#include "solver/run/run_state.h"

// Inputs: run.model (the problem the files belong to), run.directory.
// Outputs: run.charge_density (nodes 0 to last_node), the nine node-result
//   arrays (last_node + 5 entries, the margin zero) and run.max_stress_node.
// Throws RunError naming the file when it cannot be read, ends early, holds
//   something that is not a number or a value that is not finite, or names a
//   node of the highest stress outside the problem.
void read_stored_results(RunState& run);

// The two halves of it: "norvex.q" into run.charge_density, and "norvex.rsl"
// into the node results and run.max_stress_node.
void read_stored_charges(RunState& run);
void read_stored_node_results(RunState& run);
