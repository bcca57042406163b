// The iteration driver's hand-over files and the resistivity listings.
#pragma once

#include "solver/run/run_state.h"

// Resets run.settings to the defaults; in run mode 0 reads "v_norvex.itr",
// "v_norvex.null", "v_norvex.vin", "v_norvex.sin", "v_norvex.nin" and, when
// their flags call for them, "v_norvex.vol", "rho_sur_pnt.in" and
// "v_norvex.sur". Writes run.settings (lists sized to their last index + 1),
// run.model.vol_rho1 / vol_rho2 (Ohm.m: per-boundary values in, per-node
// values out on the nodes of dielectric boundaries; side 1 then updated by
// the driver), run.model.sur_rho (Ohm, per element), and appends the
// volume and surface resistivity listings to run.report.
// A missing file, a word that is not a number, or a boundary, node or
// element index outside the problem ends the run (RunError naming the file).
// A file that ends early leaves the values not read at their defaults.
void read_iteration_inputs(RunState& run);
