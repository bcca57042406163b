// The field-line files "norvex.fld" and "norvex.fld_end".
#pragma once

#include "solver/plots/trace_field_line.h"

inline constexpr const char* field_line_file_name = "norvex.fld";
// How the line ended: two words (see line_ending.h), first for the end that
// "norvex.fld" starts with (against the field, the higher potential), then
// for the end it finishes with (along the field).
inline constexpr const char* field_line_ending_file_name = "norvex.fld_end";

// Writes the line from its end against the field (the higher potential)
// through the start point to its end along the field, one "r z E" row per
// point. Each half is cut at its first sharp bend (a turn of more than 90
// degrees between successive steps), where a line that ran into a corner
// turns back on itself; the tracer refuses such steps, so a traced line is
// written whole. The file is in the working directory.
//
// Inputs:
//   line  from trace_field_line: n0 + n1 points (m, V/m)
// Throws RunError naming the file when it cannot be written.
void write_field_line(const FieldLine& line);
