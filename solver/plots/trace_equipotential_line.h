// One equipotential line, traced from its start point by stepping at right
// angles to the local field.
#pragma once

#include <vector>

#include "solver/evaluation/phasor_helpers.h"
#include "solver/plots/field_probe.h"
#include "solver/plots/search_window.h"

enum class LineEnd {
  left_window,  // reached the edge of the window (or the axis): a complete open line
  closed,       // came back round to its start (planar geometry); the start stands again as last point
  not_closed,   // went once round without meeting its start: the step is too coarse
  too_long,     // reached the point limit
};

struct LineTrace {
  PlanePoint start;               // m
  double start_direction = 0.0;   // rad, field direction at the start
  double step = 0.0;              // m
  int point_limit = 0;            // the line ends, too long, once it holds this many points
  double theta = 0.0;             // rad, time angle of the instantaneous field
  bool watch_loop = false;        // planar geometry: watch for the line closing on itself ...
  PlanePoint loop_centre;         // m, ... by its angle swept about this point
};

// Traces the line and appends its points (m) to `points`, which the caller
// has emptied. Every step costs one probe evaluation.
LineEnd trace_equipotential_line(const FieldProbe& probe, const LineTrace& line, const SearchWindow& window,
                                 std::vector<PlanePoint>& points);
