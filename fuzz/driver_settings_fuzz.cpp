// Feeds arbitrary bytes to the driver as its settings "vferrin.in" and its
// resistivity tables "rho_vol.in" and "rho_sur.in" (the input split at each
// '|'), then writes the per-iteration files the settings give and looks up
// the tables. Refusal with a message is expected for most inputs; a crash, a
// hang or a sanitizer report is a fault.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "driver/driver_error.h"
#include "driver/read_driver_settings.h"
#include "driver/resistivity_table.h"
#include "driver/write_handover_files.h"
#include "fuzz/fuzz_support.h"

namespace {

namespace fs = std::filesystem;

void write_or_remove(const char* name, const std::vector<std::string>& parts, std::size_t k) {
  if (k >= parts.size()) {
    std::error_code ec;
    fs::remove(name, ec);
    return;
  }
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(parts[k].data(), static_cast<std::streamsize>(parts[k].size()));
}

void look_up(const ResistivityTable& table) {
  if (table.stress.empty()) return;
  const double probes[] = {-1e30, table.stress.front(), table.stress.back(), 0.0, 1e30,
                          0.5 * (table.stress.front() + table.stress.back())};
  for (const double s : probes) (void)interpolate_rho(table, s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzz_support::PrivateDirectory directory("driver_settings_fuzz");
  const std::vector<std::string> parts = fuzz_support::split_parts(std::string_view(reinterpret_cast<const char*>(data), size));
  write_or_remove("vferrin.in", parts, 0);
  write_or_remove("rho_vol.in", parts, 1);
  write_or_remove("rho_sur.in", parts, 2);
  try {
    const DriverSettings settings = read_driver_settings("vferrin.in");
    write_iteration_files(settings, 0);
    write_iteration_files(settings, 1);
    look_up(settings.vol_table);
    look_up(settings.sur_table);
  } catch (const DriverError&) {
    // Bad settings, reported with a message.
  }
  return 0;
}
