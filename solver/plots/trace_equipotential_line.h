// One equipotential line, traced from its start point: each step goes along
// the tangent (at right angles to the local field) and is then brought back
// onto the line's potential by Newton steps along the field, so that the
// error of the tangent steps cannot accumulate. The step adapts to the
// line's curvature between a smallest step and the longest one allowed.
#pragma once

#include <span>
#include <vector>

#include "solver/evaluation/phasor_helpers.h"
#include "solver/plots/conductor_outlines.h"
#include "solver/plots/field_probe.h"
#include "solver/plots/line_ending.h"
#include "solver/plots/search_window.h"

struct LineTrace {
  PlanePoint start;               // m
  double start_direction = 0.0;   // rad, field direction at the start
  double step = 0.0;              // m, the first step; the smallest is 1/1024 of it
  double longest_step = 0.0;      // m, the step never grows beyond this (nor below `step`)
  int point_limit = 0;            // the line is cut short once it holds this many points
  double theta = 0.0;             // rad, time angle of the instantaneous field
  double target = 0.0;            // V, instantaneous potential of the line
  double tolerance = 0.0;         // V, every stored point lies within this of the target
  bool axisymmetric = false;      // the axis r = 0 ends a line
  bool watch_loop = false;        // planar geometry: a line that sweeps more than a turn ...
  PlanePoint loop_centre;         // m, ... about this point without closing has not closed
  std::span<const ConductorOutline> conductors;  // a step across one ends the line there
};

// Traces the line: first along the tangent that continues the start
// direction turned by a quarter turn; a closed line ends there with its
// start once more. An open line is then traced back from its start as
// well, and those points come first, so that the points run from one end to
// the other. The point limit holds for the whole line. Each point costs one
// probe evaluation, plus one per Newton step and per refused step.
//
// Inputs:
//   probe   the field at a point
//   line    start, steps (m), limits, target potential and tolerance (V)
//   window  a line that leaves it ends there (m)
// Outputs:
//   points  the line's points (m) appended; the caller has emptied it
// Returns both ends, in the order of the points: a closed line has both
// closed, a line that did not close both not_closed, a start that cannot be
// brought onto the line both step_limit.
LineEnds trace_equipotential_line(const FieldProbe& probe, const LineTrace& line, const SearchWindow& window,
                                    std::vector<PlanePoint>& points);
