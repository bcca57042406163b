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

// Evaluates every grid point with field_at_point. Each point is evaluated
// on its own, from data no thread writes, so the result does not depend on
// the number of threads.
//
// Inputs:
//   run      the stored results (load_stored_results)
//   grid     the window (m) and the points per side
//   threads  threads to use; below 1 taken as 1 (fewer when the system
//            refuses more)
// Returns nr * nz points in grid order, r fastest: index iz * nr + ir
// (0-based).
// Throws what an evaluation throws (the first failure, once every thread
// has stopped).
std::vector<FieldMapPoint> evaluate_field_map(const RunState& run, const MapGrid& grid, int threads);
