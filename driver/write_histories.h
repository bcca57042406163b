// The history tables written when the iterations end: one row per node or
// element, the leading column, then the values of selected iterations.
#pragma once

#include <string>
#include <vector>

#include "driver/iteration_history.h"
#include "driver/surface_iteration.h"
#include "driver/volume_iteration.h"

// The iterations that get a column.
//
// Inputs:
//   step  every how many iterations; below 1 taken as 1
//   last  the last iteration run, 0-based
// Returns 0, step, 2 step, ... as long as not above `last`, and `last`
// itself when it is not among them (0-based; empty for a last below 0).
std::vector<int> history_iterations(int step, int last);

// Writes a history file.
//
// Inputs:
//   name             the file
//   header           written first, as it stands
//   table            one row per record; a column for every chosen iteration
//   iterations       the chosen iterations, 0-based, each below
//                    table.columns.size()
//   exponent_format  values as "%e" (resistivities), else "%f" (stresses)
// Each row: "%.0f" of the leading number, then the values, each followed by
// a tab.
// Throws DriverError naming the file when it cannot be written.
void write_history_file(const std::string& name, const std::string& header, const HistoryTable& table,
                        const std::vector<int>& iterations, bool exponent_format);

// Writes "norvex.vol_it" (resistivities) and "norvex.evol_it" (stresses) of
// the iterations history_iterations(step, last_iteration) chooses.
// Throws as write_history_file.
void write_volume_histories(const VolumeIterationState& state, int step, int last_iteration);
// Writes "norvex.sur_it" (resistivities) and "norvex.esur_it" (stresses) the
// same way.
void write_surface_histories(const SurfaceIterationState& state, int step, int last_iteration);
