/*
 * Removes files from the current directory: the solver outputs selected by the iteration switches
 * set to 1, alone or together with the non-directory entries whose names start with v_.
 */
#include "driver/clean_up_exchange_files.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A file that is absent already is as good as removed.
void remove_if_present(const fs::path& name) {
  // The error_code overload reports failure without throwing, so a file that cannot be removed
  // does not stop the rest.
  std::error_code ec;
  fs::remove(name, ec);
}

std::vector<std::string> solver_outputs_read(const DriverSettings& settings) {
  std::vector<std::string> names;
  if (settings.vol_iterate == 1) names.push_back("norvex.ernt");
  if (settings.sur_iterate == 1) names.push_back("norvex.etan");
  if (settings.charge_iterate == 1) {
    names.push_back("norvex.ara");
    names.push_back("norvex.en");
  }
  return names;
}

}  // namespace

void clean_up_exchange_files(const DriverSettings& settings) {
  // Paths are gathered before deletion because it is unspecified whether a running
  // directory_iterator sees removals.
  std::vector<fs::path> handover;
  std::error_code ec;
  // An error from is_directory does not end the scan, since increment overwrites ec before the
  // condition tests it.
  for (fs::directory_iterator it(".", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind("v_", 0) == 0 && !it->is_directory(ec)) handover.push_back(it->path());
  }
  for (const fs::path& p : handover) remove_if_present(p);
  for (const std::string& name : solver_outputs_read(settings)) remove_if_present(name);
}

void remove_solver_outputs(const DriverSettings& settings) {
  for (const std::string& name : solver_outputs_read(settings)) remove_if_present(name);
}
