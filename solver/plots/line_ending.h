// How a traced line ended, for the console and for the small ending files
// beside the option's table ("norvex.eqp_end", "norvex.fld_end"): one word
// per line, so that a plotting script can tell a complete line from one cut
// short.
#pragma once

#include <span>
#include <string>

enum class Ending {
  untraced,          // not traced (the dialogue ended, or no start point)
  closed,            // came back round to its start
  axis,              // reached the axis of symmetry (axisymmetric)
  plane,             // reached the grounded plane z = 0
  electrode,         // reached a conductor (LineEnding::boundary)
  left_window,       // left the search window
  point_limit,       // cut short: the line holds its point limit
  step_limit,        // cut short: no step down to the smallest one stays on the line
  not_closed,        // went round once without meeting its start
  inside_conductor,  // started inside a conductor (LineEnding::boundary): nothing to trace
};

struct LineEnding {
  Ending how = Ending::untraced;
  int boundary = -1;  // 0-based, for electrode and inside_conductor
};

// Returns the file word of an ending: "closed", "axis", "plane",
// "electrode-N" (N the boundary, 1-based), "left-window", "point-limit",
// "step-limit", "not-closed", "inside-conductor-N", "untraced".
std::string ending_word(const LineEnding& end);

// Returns where the end lies, for the console, e.g. "on electrode 2"
// (boundary 1-based).
std::string ending_text(const LineEnding& end);

// Returns true for the endings that a limit or a failure imposed, not the
// physics: point limit, step limit, not closed, untraced.
bool cut_short(const LineEnding& end);

// Both ends of one line, in the order of its points in the table.
struct LineEnds {
  LineEnding first;
  LineEnding last;
};

// Returns the line's word: "closed" for a closed line, "untraced", the one
// word of a line that started inside a conductor or did not close, else the
// two ends' words joined by a slash, first end first ("plane/left-window").
std::string ends_word(const LineEnds& ends);

// Returns true when either end was cut short.
bool cut_short(const LineEnds& ends);

// Writes one word per line (ends_word), in order.
//
// Inputs:
//   file_name  the ending file, in the working directory
//   lines      the lines' ends, in the order of the option's table
// Throws RunError naming the file when it cannot be written.
void write_ending_file(const char* file_name, std::span<const LineEnds> lines);
