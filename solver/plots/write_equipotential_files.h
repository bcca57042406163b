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

// "norvex.eqp_cfg": the number of lines, then each line's percentage (per
// line, per cent of the electrode potential range).
void write_equipotential_config(std::span<const double> percent);

// "norvex.eqp": all lines side by side, one row per point index, as many
// rows as the longest line has points. points: per line, its points (m) in
// tracing order. A line that has run out of points, and an entry at the
// origin (taken as empty), repeat the line's last written point; a line with
// no point at all shows the origin in every row, which keeps the columns in
// step with "norvex.eqp_cfg".
void write_equipotential_table(const std::vector<std::vector<PlanePoint>>& points);
