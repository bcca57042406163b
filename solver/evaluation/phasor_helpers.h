// Real numbers derived from a.c. phasors (and, unchanged, from d.c. values
// with zero imaginary parts): the peak of the rotating field vector, the
// value at an instant of the cycle, the instant of the peak, and the step of
// a point along a direction. Time is the time angle theta = omega t in
// radians; the instantaneous value of A is |A| sin(arg A + theta), so
// theta = pi/2 gives the real parts.
#pragma once

#include "solver/base/complex.h"

// Peak magnitude over one period of a rotating field vector: the semi-major
// axis of the field ellipse, the sum of the radii of its two
// counter-rotating circular components.
//
// Inputs:
//   er, ez  the field's r and z (planar x, y) phasors, V/m
// Returns the peak, V/m; sqrt(er^2 + ez^2) for real components.
double field_peak(Complex er, Complex ez);

struct Polar {
  double magnitude = 0.0;  // |a|
  double phase = 0.0;      // rad, in [0, 2 pi)
};

// Magnitude and phase of a phasor (the phase follows direction_angle's
// snapping of a part far below the other onto the other's axis).
//
// Inputs:
//   a  the phasor
// Returns |a| and arg a (rad, in [0, 2 pi)).
Polar phasor_polar(Complex a);

// The value of a phasor at an instant of the cycle.
//
// Inputs:
//   a      the phasor
//   theta  the time angle omega t, rad
// Returns |a| sin(arg a + theta), in a's unit.
double instantaneous_value(Complex a, double theta);

struct PlanePoint {
  double x = 0.0;  // m, r (planar: x)
  double y = 0.0;  // m, z (planar: y)
};

// Steps a point along a direction.
//
// Inputs:
//   x0, y0  the point, m
//   length  the step, m
//   angle   the direction, rad, from the +r axis towards +z
// Returns the point length away from (x0, y0) in that direction, m.
PlanePoint offset_point(double x0, double y0, double length, double angle);

// The instant of the peak of a rotating field (the magnitude repeats every
// half period, so [0, pi] is sampled, every eighth of a degree).
//
// Inputs:
//   er, ez  the field's r and z phasors, V/m
// Returns the first sampled time angle (rad, in [0, pi]) at which the
// instantaneous magnitude comes within 2e-6 of the peak (relative); 0 if no
// sample does.
double peak_time_angle(Complex er, Complex ez);
