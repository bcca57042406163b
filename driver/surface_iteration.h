// One step of the surface-resistivity iteration: from the tangential stresses
// at the nodes of the element ranges to the element resistivities of the
// next run.
#pragma once

#include "driver/driver_settings.h"
#include "driver/iteration_history.h"
#include "driver/read_solver_results.h"

struct SurfaceIterationState {
  HistoryTable stress_history;  // per element of the ranges, in range order: stress (V/m); leading U
  HistoryTable rho_history;     // per element: surface resistivity (Ohm); leading U + 1
  double largest_change_percent = 0.0;  // of the last update: largest stress change against the one before
};

// One step: the stress of element U is the mean of the tangential stresses
// of its end nodes U and U + 1, its resistivity the surface table's there.
//
// Inputs:
//   settings   the element ranges, the surface table, the tolerance (percent)
//   file       "norvex.etan" as read: per range, last - first + 2 records
//   iteration  d, 0-based
// Outputs:
//   state           column d added to both histories (the leading columns
//                   in iteration 0); the largest change (percent)
//   "v_norvex.sur"  the count of "norvex.etan", then element and
//                   resistivity (Ohm, "%.17g") per element
// Returns true when every element stress changed by no more than the
// tolerance since iteration d - 1 (never in iteration 0).
// Throws DriverError naming the file when it cannot be written.
bool update_surface_resistivity(const DriverSettings& settings, const TangentialFile& file,
                                int iteration, SurfaceIterationState& state);
