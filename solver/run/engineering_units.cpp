/*
 * Prints a number with six significant digits by picking a power of ten in steps of three, scaling
 * by it and taking the decimals from the size of what remains; stress_text appends the same value
 * in kV/mm.
 */
#include "solver/run/engineering_units.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr const char* prefixes[] = {"f", "p", "n", "u", "m", "", "k", "M", "G", "T"};
constexpr int lowest_exponent = -15;
constexpr int highest_exponent = 12;
constexpr int significant_digits = 6;

}  // namespace

std::string with_prefix(double value, const std::string& unit) {
  char text[64];
  if (!std::isfinite(value)) {
    std::snprintf(text, sizeof text, "%g %s", value, unit.c_str());
    return text;
  }
  if (value == 0.0) return "0 " + unit;
  // Below the smallest prefix (the rounding noise of a zero total): the
  // plain exponent form.
  if (std::fabs(value) < std::pow(10.0, lowest_exponent)) {
    std::snprintf(text, sizeof text, "%.5e %s", value, unit.c_str());
    return text;
  }
  // 1713.2 has log10 3.23, whose third floors to 1: exponent 3 and "1.71320 k". Flooring also
  // serves values below 1: 0.047 gives exponent -3 and "47.0000 m".
  int exponent = 3 * int(std::floor(std::log10(std::fabs(value)) / 3.0));
  // Rounding to six digits may carry the mantissa to 1000.
  if (std::fabs(value) / std::pow(10.0, exponent) >= 999.9995) exponent += 3;
  // From 1e15 on there is no larger prefix, so the mantissa grows past 1000 instead: 5e15 prints
  // as "5000.000 T".
  if (exponent > highest_exponent) exponent = highest_exponent;
  const double mantissa = value / std::pow(10.0, exponent);
  const double size = std::fabs(mantissa);
  const int integer_digits = size >= 100.0 ? 3 : size >= 10.0 ? 2 : 1;
  const int decimals = std::max(0, significant_digits - integer_digits);
  std::snprintf(text, sizeof text, "%.*f %s%s", decimals, mantissa,
                prefixes[(exponent - lowest_exponent) / 3], unit.c_str());
  return text;
}

std::string stress_text(double volts_per_metre) {
  char text[64];
  std::snprintf(text, sizeof text, " = %.6g kV/mm", volts_per_metre * 1e-6);
  return with_prefix(volts_per_metre, "V/m") + text;
}
