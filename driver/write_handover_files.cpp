/*
 * Writes the small text files that steer the solver: fixed settings in one function, those that
 * depend on the iteration in another. In the latter, details follow a switch only when it is 1;
 * otherwise the file ends after the switch. Each file is closed before the next is opened, so a
 * failure leaves the earlier ones already written.
 */
#include "driver/write_handover_files.h"

#include <cassert>
#include <cstddef>
#include <vector>

#include "driver/driver_file.h"

void write_single_value_file(const std::string& name, int value) {
  DriverFile f = open_output_file(name);
  std::fprintf(f.get(), "%d\n", value);
  // Output is buffered, so a full disk may show only at the close.
  close_output_checked(f);
}

namespace {

void write_ranges(DriverFile& f, const std::vector<int>& first, const std::vector<int>& last) {
  assert(first.size() == last.size());
  for (std::size_t k = 0; k < first.size(); ++k) std::fprintf(f.get(), "%d\t%d\n", first[k], last[k]);
}

// Converted before subtracting, so an empty list gives -1 rather than wrapping round; three
// entries give 2.
int last_index(std::size_t size) { return static_cast<int>(size) - 1; }

}  // namespace

void write_iteration_files(const DriverSettings& settings, int iteration) {
  const bool first_iteration = iteration == 0;
  // Only the first iteration differs from the rest: iterations 1 and 7 write identical files.
  const int vol_pass = first_iteration ? 1 : 2;
  const int sur_pass = first_iteration ? 1 : 2;
  const int charge_pass = first_iteration ? 0 : 1;

  DriverFile vin = open_output_file("v_norvex.vin");
  std::fprintf(vin.get(), "%d\n", settings.vol_iterate);
  if (settings.vol_iterate == 1) {
    // Boundaries 0, 3 and 4 in iteration 0 give the line "2 1", then one line for each.
    std::fprintf(vin.get(), "%d\t%d\n", last_index(settings.vol_boundaries.size()), vol_pass);
    for (const int boundary : settings.vol_boundaries) std::fprintf(vin.get(), "%d\n", boundary);
  }
  close_output_checked(vin);

  DriverFile sin = open_output_file("v_norvex.sin");
  // The point file flag comes before the switch and is written even when the surface iteration is
  // off.
  std::fprintf(sin.get(), "%d\n%d\n", settings.sur_point_file_flag, settings.sur_iterate);
  if (settings.sur_iterate == 1) {
    std::fprintf(sin.get(), "%d\t%d\t%d\n", last_index(settings.sur_range_first.size()), sur_pass,
                 settings.sur_element_total);
    write_ranges(sin, settings.sur_range_first, settings.sur_range_last);
  }
  close_output_checked(sin);

  DriverFile nin = open_output_file("v_norvex.nin");
  std::fprintf(nin.get(), "%d\n", settings.charge_iterate);
  if (settings.charge_iterate == 1) {
    std::fprintf(nin.get(), "%d\t%d\n", last_index(settings.charge_range_first.size()), charge_pass);
    write_ranges(nin, settings.charge_range_first, settings.charge_range_last);
  }
  close_output_checked(nin);
}

void write_settings_files(const DriverSettings& settings) {
  write_single_value_file("v_norvex.itr", settings.iterate_flag);
  write_single_value_file("v_norvex.null", settings.null_condition);
  write_single_value_file("v_norvex.ain", settings.initial_charge_flag);
}
