#include "solver/plots/gas_ionization.h"

#include <cctype>
#include <cmath>

namespace {

// Air: alpha_eff / p = C (E/p - B)^2 - A, E/p in kV/(mm bar), alpha_eff / p
// in 1/(mm bar); the fit of A. Pedersen to the measured ionization and
// attachment coefficients (see E. Kuffel, W. S. Zaengl, J. Kuffel, High
// Voltage Engineering: Fundamentals, 2nd ed., 2000, ch. 5), with K = 9.15
// (A. Pedersen, IEEE Trans. Electr. Insul. 24 (1989) 721-739). Fitted for
// E/p from the critical 2.59 to about 6 kV/(mm bar); thin wires (below
// about 1 mm radius) reach beyond it and use the parabola extrapolated.
constexpr double air_c = 1.6;     // mm bar / kV^2
constexpr double air_b = 2.165;   // kV / (mm bar)
constexpr double air_a = 0.2873;  // 1 / (mm bar)
constexpr double air_k = 9.15;

// SF6: alpha_eff / p = k (E/p - (E/p)_cr), k = 27.7 1/kV, (E/p)_cr = 89
// kV/(cm bar) at 20 degC, with K = 10.5 (A. Pedersen, IEEE Trans. PAS-89
// (1970) 2043-2048, and the 1989 paper above; the linear fit holds for E/p
// up to about twice the critical value and pressures of 0.1 to 5 bar).
constexpr double sf6_slope = 27.7e-3;  // 1/V
constexpr double sf6_critical = 89e5;  // V/(m bar)
constexpr double sf6_k = 10.5;

constexpr double kelvin_at_0_celsius = 273.15;
constexpr double reference_kelvin = 293.15;  // 20 degC

std::string lower(const std::string& s) {
  std::string out = s;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

double air_critical_reduced_field() { return air_b + std::sqrt(air_a / air_c); }  // kV/(mm bar)

}  // namespace

std::optional<Gas> find_gas(const std::string& name) {
  const std::string n = lower(name);
  if (n == "air")
    return Gas{GasKind::air, "air", air_k,
               "A. Pedersen's fit alpha_eff/p = 1.6 (E/p - 2.165)^2 - 0.2873 (kV, mm, bar) with K = 9.15"};
  if (n == "sf6")
    return Gas{GasKind::sf6, "SF6", sf6_k,
               "alpha_eff/p = 27.7/kV (E/p - 89 kV/(cm bar)) (A. Pedersen) with K = 10.5"};
  return std::nullopt;
}

double relative_density(double pressure_bar, double temperature_celsius) {
  return pressure_bar * reference_kelvin / (temperature_celsius + kelvin_at_0_celsius);
}

double critical_field(const Gas& gas, double density) {
  if (gas.kind == GasKind::sf6) return sf6_critical * density;
  return air_critical_reduced_field() * 1e6 * density;
}

double effective_ionization(const Gas& gas, double e, double density) {
  if (!(e > critical_field(gas, density))) return 0.0;
  if (gas.kind == GasKind::sf6) return sf6_slope * (e - sf6_critical * density);
  const double reduced = e / density * 1e-6;  // kV/(mm bar)
  const double d = reduced - air_b;
  return (air_c * d * d - air_a) * density * 1e3;  // 1/m
}
