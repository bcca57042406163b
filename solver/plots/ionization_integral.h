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

// The zone at `factor`: the samples on both sides of samples[start] that
// lie in the gas with factor * e above the critical field, continued to where
// the field falls to the critical one between the last sample inside and the
// first outside (linearly in s). The field is taken as linear in s between
// samples. Empty when the
// start itself is not above the critical field.
IonizationZone ionization_zone(std::span<const LineSample> samples, int start, const Gas& gas, double density,
                               double factor);

// The factor (within relative 1e-12) at which the zone's integral reaches k,
// searched up to most_factor; none if the integral stays below k there.
std::optional<double> inception_factor(std::span<const LineSample> samples, int start, const Gas& gas,
                                       double density, double k, double most_factor);
