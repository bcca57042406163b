// The charge results: "norvex.q", the density listing and the charge of
// every boundary.
#pragma once

#include "solver/run/run_state.h"

// Solving run: writes run.charge_density (per node, density / eps0 in V/m)
// to "norvex.q". Stored results: reads run.charge_density (entries 0 to
// last_node) from "norvex.q" instead; a missing file, a short one or one
// with a word that is not a finite number ends the run (RunError).
// Appends the densities and the integrated charge of every boundary (pC,
// planar: pC/m) to run.report, then releases run.system_matrix.
void report_charges(RunState& run);
