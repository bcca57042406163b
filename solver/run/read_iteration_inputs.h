// The iteration driver's hand-over files and the resistivity listings.
#pragma once

#include "solver/run/run_state.h"

// Resets run.settings to the defaults; in run mode 0 reads "v_norvex.itr",
// "v_norvex.null", "v_norvex.vin", "v_norvex.sin", "v_norvex.nin" and, when
// their flags call for them, "v_norvex.vol", "rho_sur_pnt.in" and
// "v_norvex.sur", all in run.directory. A file that ends early leaves the
// values not read at their defaults.
//
// Inputs:
//   run  run_mode, directory, model (vol_rho1 / vol_rho2 per boundary, Ohm.m)
// Outputs:
//   run.settings         lists sized to their last index + 1
//   run.model.vol_rho1/2 Ohm.m: per-node values on the nodes of dielectric
//                        boundaries (side 1 then updated by the driver)
//   run.model.sur_rho    Ohm, per element
//   run.report           the volume and surface resistivity listings appended
// Throws RunError naming the file for a missing file, a word that is not a
// number, or a boundary, node or element index outside the problem.
void read_iteration_inputs(RunState& run);
