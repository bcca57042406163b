/*
 * Turns node stresses into one stress and one resistivity per element, writes the resistivities
 * for the next run and adds both as a column to the histories. Convergence is measured against the
 * stress column of the step before, so the steps must run in order from 0 on the same state, with
 * unchanged ranges.
 */
#include "driver/surface_iteration.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <vector>

#include "driver/driver_file.h"

bool update_surface_resistivity(const DriverSettings& settings, const TangentialFile& file,
                                int iteration, SurfaceIterationState& state) {
  assert(settings.sur_range_first.size() == settings.sur_range_last.size());
  assert(iteration == 0 || !state.stress_history.columns.empty());
  std::vector<double> stresses, rhos;
  bool converged = iteration > 0;
  state.largest_change_percent = 0.0;
  DriverFile out = open_output_file("v_norvex.sur");
  std::fprintf(out.get(), "%d\n", file.count);
  std::size_t record = 0;  // the range's first node, then one node per element
  std::size_t row = 0;     // elements over all ranges in order
  for (std::size_t k = 0; k < settings.sur_range_first.size(); ++k) {
    // A range of elements first..last has the records of nodes first..last + 1.
    assert(record + std::size_t(settings.sur_range_last[k] - settings.sur_range_first[k] + 2) <= file.records.size());
    // Each range starts with a record of its own, even where it adjoins the one before. Elements 5
    // to 7 use four records, nodes 5 to 8.
    double start_stress = file.records[record++].stress;
    for (int u = settings.sur_range_first[k]; u <= settings.sur_range_last[k]; ++u, ++row) {
      const double end_stress = file.records[record++].stress;
      // End stresses of 2e6 and 4e6 give the element 3e6.
      const double s = static_cast<double>(0.5 * (static_cast<double>(start_stress) + end_stress));
      const double rho = interpolate_rho(settings.sur_table, s);
      std::fprintf(out.get(), "%d\t%.17g\n", u, static_cast<double>(rho));
      if (iteration == 0) {
        state.rho_history.leading.push_back(static_cast<double>(u + 1));
        state.stress_history.leading.push_back(static_cast<double>(u));
      } else {
        // row is not reset between ranges, so it matches the order in which the earlier column was
        // filled.
        const double previous = state.stress_history.columns.back()[row];
        if (!value_settled(s, previous, settings.tolerance_percent)) converged = false;
        state.largest_change_percent = std::max(state.largest_change_percent, change_percent(s, previous));
      }
      stresses.push_back(s);
      rhos.push_back(rho);
      // The end node of one element is the start node of the next, so an inner node's record is
      // read once.
      start_stress = end_stress;
    }
  }
  close_output_checked(out);
  state.stress_history.columns.push_back(std::move(stresses));
  state.rho_history.columns.push_back(std::move(rhos));
  return converged;
}
