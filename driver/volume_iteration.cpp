/*
 * Picks one stress per record, looks up its resistivity, writes the result for the next run and
 * keeps both values as history columns. Iteration 0 fixes the number of rows and their node
 * labels. Later iterations are matched to it by position alone, not by node number, so the records
 * must keep their order.
 */
#include "driver/volume_iteration.h"

#include <algorithm>
#include <cassert>
#include <cstdio>

#include "driver/driver_error.h"
#include "driver/driver_file.h"

namespace {

// Any component other than 2 or 3 gives the resultant. The sign is kept as read.
double chosen_stress(const StressRecord& r, int component) {
  if (component == 2) return r.normal;
  if (component == 3) return r.tangential;
  return r.resultant;
}

}  // namespace

bool update_volume_resistivity(const DriverSettings& settings, const std::vector<StressRecord>& records,
                               int iteration, VolumeIterationState& state) {
  if (iteration == 0) {
    for (const StressRecord& r : records) {
      state.stress_history.leading.push_back(static_cast<double>(r.node));
      state.rho_history.leading.push_back(static_cast<double>(r.node));
    }
  } else if (records.size() != state.stress_history.leading.size()) {
    throw DriverError("Solver result file norvex.ernt: holds " + std::to_string(records.size()) +
                      " records, the first iteration held " +
                      std::to_string(state.stress_history.leading.size()) + "\n");
  }

  // Iteration 0 has left its column of the same records.
  assert(iteration == 0 || (!state.stress_history.columns.empty() &&
                            state.stress_history.columns.back().size() == records.size()));
  std::vector<double> stresses, rhos;
  // Can only go from true to false in the loop: one unsettled record is enough. The loop still
  // runs on, since every record must be written.
  bool converged = iteration > 0;
  state.largest_change_percent = 0.0;
  DriverFile out = open_output_file("v_norvex.vol");
  for (std::size_t i = 0; i < records.size(); ++i) {
    const double s = chosen_stress(records[i], settings.stress_component);
    // Between rows (1e6, 1e12) and (3e6, 5e12), a stress of 2e6 gives 3e12.
    const double rho = interpolate_rho(settings.vol_table, s);
    std::fprintf(out.get(), "%d\t%.17g\n", records[i].node, static_cast<double>(rho));
    if (iteration > 0) {
      // The new column is appended only after the loop, so back() is still the previous
      // iteration's.
      const double previous = state.stress_history.columns.back()[i];
      if (!value_settled(s, previous, settings.tolerance_percent)) converged = false;
      state.largest_change_percent = std::max(state.largest_change_percent, change_percent(s, previous));
    }
    stresses.push_back(s);
    rhos.push_back(rho);
  }
  // Closed before the columns are added, so a failed write leaves neither history with a column
  // for this iteration.
  close_output_checked(out);
  state.stress_history.columns.push_back(std::move(stresses));
  state.rho_history.columns.push_back(std::move(rhos));
  return converged;
}
