// The field line through a point, traced both ways: along the field towards
// the lower potential and against it towards the higher one. The line is the
// solution of dx/ds = E / |E| (unit speed along the field), integrated with
// an embedded Runge-Kutta pair of orders 3 and 2 whose difference controls
// the step, so that thin gaps get short steps and long open stretches long
// ones. A half ends where its step meets a conductor, the ground plane or
// the window's edge, or at its point limit.
#pragma once

#include <span>
#include <vector>

#include "solver/evaluation/phasor_helpers.h"
#include "solver/plots/conductor_outlines.h"
#include "solver/plots/field_probe.h"
#include "solver/plots/line_ending.h"
#include "solver/plots/search_window.h"

struct FieldLinePoint {
  double r = 0.0;  // m (planar x)
  double z = 0.0;  // m (planar y)
  double e = 0.0;  // V/m, field strength (peak of the followed side)
};

// Points per half: the adaptive step keeps a line between electrodes far
// below it.
inline constexpr int field_line_half_point_limit = 2000;

struct FieldLineTrace {
  double step = 0.0;          // m, the first step; the smallest is 1/1024 of it
  double longest_step = 0.0;  // m, the step never grows beyond this
  double tolerance = 0.0;     // m, the position error allowed per step
  bool axisymmetric = false;  // nothing lies left of the axis
  SearchWindow window;        // a half that leaves it ends there
  std::span<const ConductorOutline> conductors;
};

struct FieldLine {
  // Half 0 first (index 0 the start point), half 1 behind it.
  std::vector<FieldLinePoint> points;
  int n0 = 0;  // points of half 0, along the field (towards the lower potential), start point included
  int n1 = 0;  // points of half 1, against the field (towards the higher potential)
  LineEnding end0;  // how half 0 ended
  LineEnding end1;  // how half 1 ended
};

// Traces both halves from a start point; the field is taken at time angle
// 90 degrees (the real parts).
//
// Inputs:
//   probe  the field at a point
//   start  the start point, m (an axisymmetric r below 0 is evaluated at 0)
//   trace  steps, tolerance (m), window and conductors
// Returns the line: half 0 from the start point, then half 1. A start
// inside a conductor gives the start point alone, both halves ending
// inside_conductor.
FieldLine trace_field_line(const FieldProbe& probe, PlanePoint start, const FieldLineTrace& trace);
