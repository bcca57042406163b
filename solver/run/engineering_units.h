// Numbers for people: six significant digits with the SI prefix that puts
// the mantissa between 1 and 1000 ("1.71320 kV/m", "47.0140 nC").
#pragma once

#include <string>

// A value with six significant digits and its SI prefix.
//
// Inputs:
//   value  in the base unit (V, V/m, C, F, m)
//   unit   the unit without prefix
// Returns e.g. "47.0140 nC"; "0 C" for 0, the exponent form below the
// smallest prefix, "%g" for a value that is not finite.
std::string with_prefix(double value, const std::string& unit);

// Returns a field strength (V/m) as "1.71320 kV/m = 0.0017132 kV/mm".
std::string stress_text(double volts_per_metre);
