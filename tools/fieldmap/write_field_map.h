// The field-map table "norvex.map".
#pragma once

#include <span>
#include <string>

#include "tools/fieldmap/evaluate_field_map.h"
#include "tools/fieldmap/field_map_grid.h"

// The table's name in the results directory.
inline constexpr const char* field_map_file_name = "norvex.map";

// Writes `path`: the line "nr<tab>nz", then one line "r<tab>z<tab>potential<tab>|E|"
// per point (m, V, V/m) in the order given (grid order, r fastest), each
// value with the nine significant digits that carry a double exactly.
// points: nr * nz entries. A failed write ends with a RunError naming the file.
void write_field_map(const std::string& path, const MapGrid& grid, std::span<const FieldMapPoint> points);
