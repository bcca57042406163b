/*
 * Chooses one side of an evaluation by its peaks, so that magnitude and direction come from the
 * same side.
 */
#include "solver/plots/field_probe.h"

#include "solver/evaluation/phasor_helpers.h"
#include "solver/problem/geometric_measures.h"

// Equal peaks stay on side 1.
bool follows_side2(const PointField& f) { return f.on_interface == 1 && f.peak1 < f.peak2; }

double followed_peak(const PointField& f) { return follows_side2(f) ? f.peak2 : f.peak1; }

double followed_field_direction(const PointField& f, double theta) {
  // Peaks decide, so the side does not switch with theta.
  const bool side2 = follows_side2(f);
  const double er = instantaneous_value(side2 ? f.er2 : f.er1, theta);
  const double ez = instantaneous_value(side2 ? f.ez2 : f.ez1, theta);
  return direction_angle(er, ez, 0.0, 0.0);
}
