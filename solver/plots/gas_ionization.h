// The effective ionization coefficient of the insulating gases (ionization
// minus attachment, a function of the reduced field E/N) and the streamer
// constant K of each, as fitted to measurements. The reduced field is taken
// as E over the relative gas density, the pressure at 20 degC: a gas at 2 bar
// and 20 degC behaves as at E/2 and 1 bar, with twice the coefficient.
#pragma once

#include <optional>
#include <string>

enum class GasKind { air, sf6 };

struct Gas {
  GasKind kind = GasKind::air;
  const char* name = "";          // as typed on the command line: "air", "SF6"
  double streamer_constant = 0.0;  // K: ln of the critical avalanche size
  const char* reference = "";      // the fit and the constant
};

// Returns the gas of a command-line name ("air", "SF6", case ignored), or
// none.
std::optional<Gas> find_gas(const std::string& name);

// Density of an ideal gas relative to 1 bar and 20 degC.
//
// Inputs:
//   pressure_bar         bar
//   temperature_celsius  degC
// Returns the relative density (1 at 1 bar and 20 degC).
double relative_density(double pressure_bar, double temperature_celsius);

// Returns the field (V/m) above which the effective coefficient of the gas
// is positive, at a relative density (it scales with it).
double critical_field(const Gas& gas, double density);

// The positive part of the effective ionization coefficient.
//
// Inputs:
//   gas      the gas
//   e        the field magnitude, V/m
//   density  relative density (see relative_density)
// Returns alpha_eff, 1/m: 0 at and below the critical field.
double effective_ionization(const Gas& gas, double e, double density);
