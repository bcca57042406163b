/*
 * Chooses which iterations to show and prints the history tables as text, one line per row with
 * its label first. The list of iterations is made once per pair of files, so the resistivity and
 * stress files show the same iterations in the same columns. Columns beyond the last iteration
 * passed in are ignored.
 */
#include "driver/write_histories.h"

#include <cassert>
#include <cstdio>

#include "driver/driver_file.h"

namespace {

constexpr const char* kNodesHeader = "# Column 1 -- Nodes on the selected dielectric boundaries\n";
// "Iter#1" in these texts is iteration 0 in the code.
constexpr const char* kStressHeader =
    "# Column 2 -- Stress for Iter#1, Last Column -- Stress for last Iter\n"
    "# Intermediate columns -- Stress for desired intermediate Iter steps\n";

}  // namespace

std::vector<int> history_iterations(int step, int last) {
  // A step of 0 would never advance the loop below.
  if (step < 1) step = 1;
  std::vector<int> iterations;
  for (int u = 0; u <= last; u += step) {
    iterations.push_back(u);
    if (u > last - step) break;  // the next step would pass `last` (and must not overflow)
  }
  // The last iteration is added unless the steps already hit it: step 3 gives 0, 3, 6, 7 for last
  // 7, but 0, 3, 6 for last 6. A negative last gives an empty list.
  if (!iterations.empty() && iterations.back() < last) iterations.push_back(last);
  return iterations;
}

void write_history_file(const std::string& name, const std::string& header, const HistoryTable& table,
                        const std::vector<int>& iterations, bool exponent_format) {
  DriverFile f = open_output_file(name);
  std::fputs(header.c_str(), f.get());
  // Exponent format keeps the digits of very large and very small values; "%f" has a fixed six
  // decimals.
  const char* value_format = exponent_format ? "%e\t" : "%f\t";
  for (std::size_t row = 0; row < table.leading.size(); ++row) {
    // Labels are stored as doubles but hold whole numbers, so they are printed without decimals.
    std::fprintf(f.get(), "%.0f\t", static_cast<double>(table.leading[row]));
    for (const int u : iterations) {
      // The iteration number is the column index itself, so the table must hold a column for every
      // iteration from 0.
      assert(u >= 0 && std::size_t(u) < table.columns.size() && row < table.columns[std::size_t(u)].size());
      std::fprintf(f.get(), value_format, static_cast<double>(table.columns[static_cast<std::size_t>(u)][row]));
    }
    std::fprintf(f.get(), "\n");
  }
  close_output_checked(f);
}

void write_volume_histories(const VolumeIterationState& state, int step, int last_iteration) {
  const std::vector<int> iterations = history_iterations(step, last_iteration);
  write_history_file("norvex.vol_it",
                     std::string(kNodesHeader) +
                         "# Column 2 -- Vol-Rho for Iter#1, Last Column -- Vol-Rho for last Iter\n"
                         "# Intermediate columns -- Vol-Rho for desired intermediate Iter steps\n",
                     state.rho_history, iterations, true);
  write_history_file("norvex.evol_it", std::string(kNodesHeader) + kStressHeader, state.stress_history,
                     iterations, false);
}

// The two files label the same row differently, as the leading columns were filled: element 5
// appears as 6 in "norvex.sur_it" and as 5 in "norvex.esur_it".
void write_surface_histories(const SurfaceIterationState& state, int step, int last_iteration) {
  const std::vector<int> iterations = history_iterations(step, last_iteration);
  write_history_file("norvex.sur_it",
                     std::string(kNodesHeader) +
                         "# Column 2 -- Sur-Rho for Iter#1, Last Column -- Sur-Rho for last Iter\n"
                         "# Intermediate columns -- Sur-Rho for desired intermediate Iter steps\n",
                     state.rho_history, iterations, true);
  write_history_file("norvex.esur_it", std::string(kNodesHeader) + kStressHeader, state.stress_history,
                     iterations, false);
}
