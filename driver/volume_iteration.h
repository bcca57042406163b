// One step of the volume-resistivity iteration: from the side-1 stresses of
// the solver's last run to the node resistivities of the next run.
#pragma once

#include <vector>

#include "driver/driver_settings.h"
#include "driver/iteration_history.h"
#include "driver/read_solver_results.h"

struct VolumeIterationState {
  HistoryTable stress_history;  // per record of "norvex.ernt": stress (V/m); leading column the node
  HistoryTable rho_history;     // per record: volume resistivity (Ohm.m); leading column the node
  double largest_change_percent = 0.0;  // of the last update: largest stress change against the one before
};

// One step: the stress chosen by stress_component of every record, and the
// volume table's resistivity there.
//
// Inputs:
//   settings   stress_component, the volume table, the tolerance (percent)
//   records    "norvex.ernt" as read (stresses V/m)
//   iteration  d, 0-based
// Outputs:
//   state           column d added to both histories (the leading columns
//                   in iteration 0); the largest change (percent)
//   "v_norvex.vol"  node and resistivity (Ohm.m, "%.17g") per record
// Returns true when every stress changed by no more than the tolerance since
// iteration d - 1 (never in iteration 0).
// Throws DriverError when the record count is not that of iteration 0, or
// the file cannot be written.
bool update_volume_resistivity(const DriverSettings& settings, const std::vector<StressRecord>& records,
                               int iteration, VolumeIterationState& state);
