// The files of the equipotential option.
#pragma once

#include <span>
#include <vector>

#include "solver/evaluation/phasor_helpers.h"

inline constexpr const char* equipotential_config_file_name = "norvex.eqp_cfg";
inline constexpr const char* equipotential_table_file_name = "norvex.eqp";
// How each line ended, one word per line in the order of "norvex.eqp_cfg"
// (see line_ending.h).
inline constexpr const char* equipotential_ending_file_name = "norvex.eqp_end";

// Writes "norvex.eqp_cfg" in the working directory: the number of lines,
// then each line's percentage ("%.1f").
//
// Inputs:
//   percent  per line, its potential in per cent of the electrode potential range
// Throws RunError naming the file when it cannot be written.
void write_equipotential_config(std::span<const double> percent);

// Writes "norvex.eqp" in the working directory: all lines side by side, one
// row per point index, as many rows as the longest line has points. A line
// that has run out of points, and an entry within 1e-5 m of the origin
// (taken as empty), repeat the line's last written point; a line with no
// point at all shows the origin in every row, which keeps the columns in
// step with "norvex.eqp_cfg".
//
// Inputs:
//   points  per line, its points (m) in tracing order
// Throws RunError naming the file when it cannot be written.
void write_equipotential_table(const std::vector<std::vector<PlanePoint>>& points);
