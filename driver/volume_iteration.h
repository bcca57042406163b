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

// For iteration d (0-based) and the records of "norvex.ernt": takes the
// stress chosen by stress_component, looks up the resistivity in the volume
// table, writes "v_norvex.vol" (node and resistivity per record) and adds
// column d to both histories. Returns true when every stress changed by no
// more than the tolerance since iteration d - 1 (never in iteration 0). The
// record count must stay that of iteration 0.
bool update_volume_resistivity(const DriverSettings& settings, const std::vector<StressRecord>& records,
                               int iteration, VolumeIterationState& state);
