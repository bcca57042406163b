// Numbers for people: six significant digits with the SI prefix that puts
// the mantissa between 1 and 1000 ("1.71320 kV/m", "47.0140 nC").
#pragma once

#include <string>

// value in the base unit (V, V/m, C, F, m); unit without prefix.
std::string with_prefix(double value, const std::string& unit);
// A field strength in V/m as "1.71320 kV/m = 0.00171320 kV/mm".
std::string stress_text(double volts_per_metre);
