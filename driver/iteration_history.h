// The history of one iterated quantity: one row per record (node or
// element), a leading column that names the row and one column per
// iteration run.
#pragma once

#include <limits>
#include <vector>

struct HistoryTable {
  std::vector<double> leading;               // per row: the number written in column 1
  std::vector<std::vector<double>> columns;  // per iteration d (0-based): one value per row
};

// The change of a value against its value of the previous iteration.
//
// Inputs:
//   value, previous  the two values, in the same unit
// Returns |value - previous| in percent of |previous| (0 for no change,
// infinite for a change from 0).
inline double change_percent(double value, double previous) {
  const double change = value > previous ? value - previous : previous - value;
  const double magnitude = previous < 0 ? -previous : previous;
  if (change == 0.0) return 0.0;
  return magnitude > 0.0 ? 100.0 * change / magnitude : std::numeric_limits<double>::infinity();
}

// Convergence of one value against its value of the previous iteration.
//
// Inputs:
//   value, previous    the two values, in the same unit
//   tolerance_percent  percent
// Returns true when the change does not exceed tolerance_percent of the
// previous value's magnitude.
inline bool value_settled(double value, double previous, double tolerance_percent) {
  const double change = value > previous ? value - previous : previous - value;
  const double magnitude = previous < 0 ? -previous : previous;
  return !(change > tolerance_percent * magnitude / 100.0);
}
