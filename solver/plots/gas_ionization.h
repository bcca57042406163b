// The effective ionization coefficient of the insulating gases (ionization
// minus attachment, a function of the reduced field E/N) and the streamer
// constant K of each, as fitted to measurements. The reduced field is taken
// as E over the relative gas density, the pressure at 20 degC: a gas at 2 bar
// and 20 degC behaves as at E/2 and 1 bar, with twice the coefficient.
//
// Every gas is one row of gas_table and one case of the switch in
// effective_ionization (docs/architecture.md, "Adding a gas").
#pragma once

#include <optional>
#include <string>

enum class GasKind { air, sf6 };

// One gas: its fit and what the inception's integration relies on.
struct Gas {
  GasKind kind = GasKind::air;
  const char* name = "";           // as typed on the command line: "air", "SF6" (case ignored)
  const char* fit = "";            // the formula of alpha_eff, in words
  // V/(m bar) at 20 degC: the reduced fields E/p the fit was made for, from
  // the lowest to the highest.
  double fit_from_reduced_field = 0.0;
  double fit_to_reduced_field = 0.0;
  // V/(m bar) at 20 degC: the reduced field at which alpha_eff is 0; below it
  // the coefficient is 0 (attachment wins), so an ionization zone ends there.
  double critical_reduced_field = 0.0;
  double streamer_constant = 0.0;  // K: ln of the critical avalanche size
  const char* reference = "";      // the fit and the constant, as the report prints them
  // The degree of alpha_eff as a polynomial in E above the critical field:
  // the two-point Gauss rule of the ionization integral is exact up to 3.
  int degree_in_field = 0;
  // alpha_eff grows with E above the critical field: the inception factor
  // is found by bisection on an integral that then only grows with it.
  bool grows_with_field = false;
};

// Every gas the inception knows, in the order messages list them.
inline constexpr Gas gas_table[] = {
    // A. Pedersen's fit to the measured ionization and attachment
    // coefficients (see E. Kuffel, W. S. Zaengl, J. Kuffel, High Voltage
    // Engineering: Fundamentals, 2nd ed., 2000, ch. 5), with K = 9.15
    // (A. Pedersen, IEEE Trans. Electr. Insul. 24 (1989) 721-739). Fitted for
    // E/p from the critical 2.59 to about 6 kV/(mm bar); thin wires (below
    // about 1 mm radius) reach beyond it and use the parabola extrapolated.
    // The critical field is the fit's root B + sqrt(A / C) (a test checks it
    // to the last digit).
    {GasKind::air, "air",
     "alpha_eff/p = C (E/p - B)^2 - A, C = 1.6 mm bar/kV^2, B = 2.165 kV/(mm bar), A = 0.2873 1/(mm bar)",
     2588748.156338172, 6e6, 2588748.156338172, 9.15,
     "A. Pedersen's fit alpha_eff/p = 1.6 (E/p - 2.165)^2 - 0.2873 (kV, mm, bar) with K = 9.15", 2, true},
    // A. Pedersen, IEEE Trans. PAS-89 (1970) 2043-2048, and the 1989 paper
    // above: the linear fit holds for E/p up to about twice the critical
    // value and pressures of 0.1 to 5 bar.
    {GasKind::sf6, "SF6", "alpha_eff/p = k (E/p - (E/p)_cr), k = 27.7 1/kV, (E/p)_cr = 89 kV/(cm bar)", 89e5,
     178e5, 89e5, 10.5, "alpha_eff/p = 27.7/kV (E/p - 89 kV/(cm bar)) (A. Pedersen) with K = 10.5", 1, true},
};

// Returns the gas of a command-line name ("air", "SF6", case ignored), or
// none.
std::optional<Gas> find_gas(const std::string& name);

// The names of every gas of the table for a message: "air or SF6" with
// `last_separator` "or" ("a, b and c" for three).
std::string gas_names(const char* last_separator);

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
