// One step of the charge accumulation: the normal field on side 1 carries
// charge onto the interface, which the next solver run takes as given.
#pragma once

#include <cstddef>
#include <vector>

#include "driver/driver_settings.h"

// Permittivity of free space as both programs use it (F/m).
inline constexpr double EPS0 = 8.852e-12;

struct ChargeState {
  std::vector<double> charge;     // per node of the charge ranges, in range order: coulomb
  std::vector<double> threshold;  // per node: |tolerance_percent x En / 100| of iteration 0 (V/m)
  std::vector<double> first_field;  // per node: |En| of iteration 0 (V/m)
  // Of the last update: the largest |En| left, in percent of its node's |En| of iteration 0.
  double largest_change_percent = 0.0;
};

// Returns the number of nodes over all charge ranges (last - first + 1 each).
std::size_t charge_node_count(const DriverSettings& settings);

// One accumulation step: the side-1 normal field drives charge onto the
// interface until it vanishes; every node's charge grows by
// -En x EPS0 x area.
//
// Inputs:
//   settings       the charge ranges and the tolerance (percent)
//   areas          per charge-range node in range order, m^2;
//                  charge_node_count(settings) entries
//   normal_fields  per node likewise, side-1 normal field, V/m
//   iteration      d, 0-based; iteration 0 (re)starts the state
// Outputs:
//   state          the charges (C), the thresholds and first fields of
//                  iteration 0, the largest field left (percent)
//   "norvex.qin"   one one-node record per node, C, "%.17g"
//   "norvex.qout"  pC, a blank line after each range
// Returns true when no |En| exceeds its node's threshold (never in
// iteration 0).
// Throws DriverError naming a file that cannot be written.
bool accumulate_charge(const DriverSettings& settings, const std::vector<double>& areas,
                       const std::vector<double>& normal_fields, int iteration, ChargeState& state);
