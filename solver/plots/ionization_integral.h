// The streamer criterion along one traced field line: the integral of the
// effective ionization coefficient over the ionization zone next to the
// start point, and the factor on every applied potential at which it
// reaches the streamer constant K. The field scales with that factor while
// the line's geometry stays as traced, so the factor is a one-dimensional
// root of a function that only grows with it.
#pragma once

#include <optional>
#include <span>

#include "solver/plots/gas_ionization.h"

struct LineSample {
  double s = 0.0;       // m, distance along the line (increasing with the index)
  double e = 0.0;       // V/m, field magnitude at the applied potentials (a.c.: peak)
  bool in_gas = true;   // the point lies in the gas (not in an insulator)
};

struct IonizationZone {
  double integral = 0.0;  // integral of alpha_eff over the zone (dimensionless)
  double length = 0.0;    // m, length of the zone
  double from = 0.0;      // m, where along the line it begins ...
  double to = 0.0;        // ... and ends
};

// The ionization zone of a line at a factor on the applied potentials: the
// samples on both sides of samples[start] that lie in the gas with
// factor * e above the critical field, continued to where the field falls to
// the critical one between the last sample inside and the first outside. The
// field is taken as linear in s between samples.
//
// Inputs:
//   samples  the line, s increasing with the index
//   start    index of the start point in samples, 0-based
//   gas      the gas
//   density  relative gas density
//   factor   on every applied potential (the field scales with it)
// Returns the zone and its integral; empty (all 0) when start is outside
// samples or the start itself is not above the critical field.
IonizationZone ionization_zone(std::span<const LineSample> samples, int start, const Gas& gas, double density,
                               double factor);

// The factor on the applied potentials at which the zone's integral reaches
// the streamer constant, by bisection (the integral only grows with it).
//
// Inputs:
//   samples, start, gas, density  as for ionization_zone
//   k            the streamer constant (dimensionless)
//   most_factor  the largest factor searched
// Returns the factor (within relative 1e-12); none if the integral stays
// below k at most_factor, or start is outside samples, or the start's field
// is not positive and finite.
std::optional<double> inception_factor(std::span<const LineSample> samples, int start, const Gas& gas,
                                       double density, double k, double most_factor);
