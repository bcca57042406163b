// Real numbers derived from a.c. phasors (and, unchanged, from d.c. values
// with zero imaginary parts): the peak of the rotating field vector, the
// value at an instant of the cycle, the instant of the peak, and the step of
// a point along a direction. Time is the time angle theta = omega t in
// radians; the instantaneous value of A is |A| sin(arg A + theta), so
// theta = pi/2 gives the real parts.
#pragma once

#include "solver/base/complex.h"

// Peak magnitude over one period of the field vector with components er, ez
// (V/m): the semi-major axis of the field ellipse. sqrt(er^2 + ez^2) for
// real components.
double field_peak(Complex er, Complex ez);

struct Polar {
  double magnitude = 0.0;  // |a|
  double phase = 0.0;      // rad, in [0, 2 pi)
};

// Magnitude and phase of a phasor (the phase follows direction_angle's
// snapping of components within 1e-6 of an axis).
Polar phasor_polar(Complex a);

// |a| sin(arg a + theta), theta in radians.
double instantaneous_value(Complex a, double theta);

struct PlanePoint {
  double x = 0.0;  // m, r (planar: x)
  double y = 0.0;  // m, z (planar: y)
};

// The point at distance length (m) from (x0, y0) in direction angle (rad,
// from the +r axis towards +z).
PlanePoint offset_point(double x0, double y0, double length, double angle);

// First time angle (rad, in [0, pi], sampled every eighth of a degree) at
// which the instantaneous field magnitude comes within 2e-6 of the peak;
// 0 if no sample does.
double peak_time_angle(Complex er, Complex ez);
