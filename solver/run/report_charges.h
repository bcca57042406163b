// The charge results: "norvex.q", the density listing and the charge of
// every boundary.
#pragma once

#include "solver/run/run_state.h"

// The charge stage of a run.
//
// Inputs:
//   run  model, charge_density (per node, density / eps0, V/m), directory
// Outputs:
//   "norvex.q"          a solving run writes run.charge_density there
//   run.report          the densities and the integrated charge of every
//                       boundary (pC, planar: pC/m) appended
//   run.system_matrix   released
// Throws RunError naming the file when "norvex.q" cannot be written, or when
// the densities or a boundary's charge are not finite.
void report_charges(RunState& run);
