// The field-map table "norvex.map".
#pragma once

#include <span>
#include <string>

#include "tools/fieldmap/evaluate_field_map.h"
#include "tools/fieldmap/field_map_grid.h"

// The table's name in the results directory.
inline constexpr const char* field_map_file_name = "norvex.map";

// Writes the table: the line "nr<tab>nz", then one line
// "r<tab>z<tab>potential<tab>|E|" per point in the order given, each value
// with nine significant digits ("%.9g").
//
// Inputs:
//   path    the file, replaced whole
//   grid    the grid (its nr and nz head the table)
//   points  nr * nz entries (m, V, V/m), grid order, r fastest
// Throws RunError naming the file when it cannot be written.
void write_field_map(const std::string& path, const MapGrid& grid, std::span<const FieldMapPoint> points);
