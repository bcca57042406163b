#include "driver/charge_accumulation.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <cstdio>

#include "driver/driver_file.h"

namespace {

constexpr double kPicocoulomb = 1e-12;  // C per pC, for "norvex.qout"

}  // namespace

std::size_t charge_node_count(const DriverSettings& settings) {
  assert(settings.charge_range_first.size() == settings.charge_range_last.size());
  std::size_t count = 0;
  for (std::size_t k = 0; k < settings.charge_range_first.size(); ++k)
    count += static_cast<std::size_t>(settings.charge_range_last[k] - settings.charge_range_first[k] + 1);
  return count;
}

bool accumulate_charge(const DriverSettings& settings, const std::vector<double>& areas,
                       const std::vector<double>& normal_fields, int iteration, ChargeState& state) {
  // One area and one field per node of the ranges, walked in step with them;
  // the state keeps iteration 0's sizes.
  assert(areas.size() == charge_node_count(settings) && normal_fields.size() == areas.size());
  assert(iteration == 0 || (state.charge.size() == areas.size() && state.threshold.size() == areas.size() &&
                            state.first_field.size() == areas.size()));
  if (iteration == 0) {
    state.charge.assign(areas.size(), 0.0);
    state.threshold.assign(areas.size(), 0.0);
    state.first_field.assign(areas.size(), 0.0);
  }
  state.largest_change_percent = 0.0;
  bool converged = iteration > 0;
  DriverFile qin = open_output_file("norvex.qin");
  DriverFile qout = open_output_file("norvex.qout");
  std::fprintf(qout.get(), "# Charge in pico Coulomb\n");
  std::size_t i = 0;
  for (std::size_t k = 0; k < settings.charge_range_first.size(); ++k) {
    for (int n = settings.charge_range_first[k]; n <= settings.charge_range_last[k]; ++n, ++i) {
      const double en = normal_fields[i];
      if (iteration == 0) {
        state.threshold[i] = static_cast<double>(std::fabs(settings.tolerance_percent * en / 100.0));
        state.first_field[i] = std::fabs(en);
      }
      // The criterion is the field left against the first one: that is the change still to come.
      const double left = std::fabs(en) == 0.0 ? 0.0
                          : state.first_field[i] > 0.0 ? 100.0 * std::fabs(en) / state.first_field[i]
                                                       : std::numeric_limits<double>::infinity();
      if (iteration > 0) state.largest_change_percent = std::max(state.largest_change_percent, left);
      state.charge[i] = static_cast<double>(state.charge[i] - en * static_cast<double>(EPS0) * areas[i]);
      // Read back by the solver: 17 significant digits give the same double.
      std::fprintf(qin.get(), "%d\t%d\n%.17g\n", n, n, static_cast<double>(state.charge[i]));
      std::fprintf(qout.get(), "%d\t%f\n", n, state.charge[i] / kPicocoulomb);
      if (iteration > 0 && std::fabs(en) > state.threshold[i]) converged = false;
    }
    std::fprintf(qout.get(), "\n");
  }
  close_output_checked(qin);
  close_output_checked(qout);
  return converged;
}
