// The field line through a point, traced both ways: along the field towards
// ground and against it towards the live electrode.
#pragma once

#include <vector>

#include "solver/evaluation/phasor_helpers.h"
#include "solver/plots/field_probe.h"

struct FieldLinePoint {
  double r = 0.0;  // m (planar x)
  double z = 0.0;  // m (planar y)
  double e = 0.0;  // V/m, field strength (peak of the followed side)
};

// Where each half ends by potential. A missing electrode has no end
// potential: that half ends only at the ground plane, in a conductor or at
// the point limit.
struct FieldLineEnds {
  bool has_ground = false;
  double ground_potential = 0.0;  // V, instantaneous at 90 degrees
  bool has_live = false;
  double live_potential = 0.0;    // V, magnitude of the instantaneous value at 90 degrees
};

struct FieldLine {
  // Half 0 first (index 0 the start point), half 1 behind it. Sized as the
  // halves need: both can hold their full point limit.
  std::vector<FieldLinePoint> points;
  int n0 = 0;  // points of half 0, towards ground, start point included
  int n1 = 0;  // points of half 1, towards the live electrode
};

// Traces both halves from start (m) with the given step (m); the field is
// taken at time angle 90 degrees (the real parts). Every step costs one
// probe evaluation.
FieldLine trace_field_line(const FieldProbe& probe, PlanePoint start, double step, const FieldLineEnds& ends);
