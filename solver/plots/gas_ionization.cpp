#include "solver/plots/gas_ionization.h"

#include <cctype>
#include <cmath>
#include <cstddef>
#include <iterator>

namespace {

// Air: alpha_eff / p = C (E/p - B)^2 - A, E/p in kV/(mm bar), alpha_eff / p
// in 1/(mm bar) (the row of gas_table says whose).
constexpr double air_c = 1.6;     // mm bar / kV^2
constexpr double air_b = 2.165;   // kV / (mm bar)
constexpr double air_a = 0.2873;  // 1 / (mm bar)

// SF6: alpha_eff / p = k (E/p - (E/p)_cr).
constexpr double sf6_slope = 27.7e-3;  // 1/V

constexpr double kelvin_at_0_celsius = 273.15;
constexpr double reference_kelvin = 293.15;  // 20 degC

std::string lower(const std::string& s) {
  std::string out = s;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::optional<Gas> find_gas(const std::string& name) {
  const std::string n = lower(name);
  for (const Gas& g : gas_table)
    if (n == lower(g.name)) return g;
  return std::nullopt;
}

std::string gas_names(const char* last_separator) {
  std::string text;
  const std::size_t count = std::size(gas_table);
  for (std::size_t i = 0; i < count; ++i)
    text += (i == 0 ? "" : i + 1 == count ? std::string(" ") + last_separator + " " : std::string(", ")) +
            gas_table[i].name;
  return text;
}

double relative_density(double pressure_bar, double temperature_celsius) {
  return pressure_bar * reference_kelvin / (temperature_celsius + kelvin_at_0_celsius);
}

double critical_field(const Gas& gas, double density) { return gas.critical_reduced_field * density; }

double effective_ionization(const Gas& gas, double e, double density) {
  if (!(e > critical_field(gas, density))) return 0.0;
  switch (gas.kind) {
    case GasKind::air: {
      const double reduced = e / density * 1e-6;  // kV/(mm bar)
      const double d = reduced - air_b;
      return (air_c * d * d - air_a) * density * 1e3;  // 1/m
    }
    case GasKind::sf6:
      return sf6_slope * (e - gas.critical_reduced_field * density);
  }
  return 0.0;
}
