// The history tables written when the iterations end: one row per node or
// element, the leading column, then the values of selected iterations.
#pragma once

#include <string>
#include <vector>

#include "driver/iteration_history.h"
#include "driver/surface_iteration.h"
#include "driver/volume_iteration.h"

// The iterations (0-based) that get a column: 0, step, 2 step, ... as long as
// not above `last`, and `last` itself when it is not among them. A step below
// 1 is taken as 1.
std::vector<int> history_iterations(int step, int last);

// Writes `header` and then one row per row of `table`: "%.0f" of the leading
// number, then the chosen iterations' values as "%e" (resistivities) or "%f"
// (stresses), each followed by a tab.
void write_history_file(const std::string& name, const std::string& header, const HistoryTable& table,
                        const std::vector<int>& iterations, bool exponent_format);

// "norvex.vol_it" (resistivities) and "norvex.evol_it" (stresses).
void write_volume_histories(const VolumeIterationState& state, int step, int last_iteration);
// "norvex.sur_it" (resistivities) and "norvex.esur_it" (stresses).
void write_surface_histories(const SurfaceIterationState& state, int step, int last_iteration);
