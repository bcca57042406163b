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

// The gas of a command-line name (case ignored), or none.
std::optional<Gas> find_gas(const std::string& name);

// Density relative to 1 bar and 20 degC of an ideal gas at pressure_bar and
// temperature_celsius.
double relative_density(double pressure_bar, double temperature_celsius);

// The field (V/m) above which the coefficient is positive, at the relative
// density.
double critical_field(const Gas& gas, double density);

// The positive part of the effective ionization coefficient (1/m) in the
// field e (V/m, magnitude) at the relative density: 0 at and below the
// critical field.
double effective_ionization(const Gas& gas, double e, double density);
