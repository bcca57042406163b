// The field-line file "norvex.fld".
#pragma once

#include "solver/plots/trace_field_line.h"

inline constexpr const char* field_line_file_name = "norvex.fld";

// Writes the line from its live end through the start point to its ground
// end, one "r z E" row per point. Each half is cut at its first sharp bend
// (a turn of more than 90 degrees between successive steps), where a line
// that ran into a corner turns back on itself.
void write_field_line(const FieldLine& line);
