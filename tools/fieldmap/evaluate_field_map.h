// Potential and field magnitude at every point of a map grid.
#pragma once

#include <vector>

#include "solver/run/run_state.h"
#include "tools/fieldmap/field_map_grid.h"

// One point of the map.
struct FieldMapPoint {
  double r = 0.0;          // m (planar: x)
  double z = 0.0;          // m (planar: y)
  double potential = 0.0;  // V: d.c. with its sign; a.c. the peak (the phasor's magnitude)
  double field = 0.0;      // V/m: peak resultant field; on an interface the higher side's
};

// Evaluates every grid point with field_at_point on `threads` threads (at
// least 1). Points come back in grid order, r fastest: index iz * nr + ir.
// Each point is evaluated on its own, from data no thread writes, so the
// result does not depend on the number of threads. `run` must hold the
// stored results (load_stored_results).
std::vector<FieldMapPoint> evaluate_field_map(const RunState& run, const MapGrid& grid, int threads);
