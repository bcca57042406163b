#include "solver/run/preserve_and_wipe_files.h"

#include <array>
#include <string>
#include <system_error>

#include "solver/base/run_error.h"
#include "solver/base/text_file.h"

namespace fs = std::filesystem;

namespace {

// Everything the solver and its field map write besides the stored results:
// the listings, the driver's read-back files and the post-processing files.
constexpr std::array<std::string_view, 12> solver_files = {
    "norvex.out", "norvex.con", "norvex.lin", "norvex.eqp", "norvex.eqp_cfg", "norvex.fld",
    "norvex.eqf", "norvex.vec", "norvex.map", "norvex.sum", "norvex.inc", "norvex.reg"};

// Removes a file or link of that name; a directory of that name is not the
// solver's. Errors are not examined: a failed delete leaves an old file,
// which the run then replaces or reports.
void remove_file(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  if (ec || !fs::exists(status) || fs::is_directory(status)) return;
  fs::remove(path, ec);
}

}  // namespace

std::span<const std::string_view> wiped_file_names() { return solver_files; }

void preserve_and_wipe_files(const fs::path& directory) {
  if (!file_opens((directory / "norvex.in").string())) throw RunError("\nCan not open file norvex.in  !\n");
  // Temporary files of a run that was killed before it could rename them.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(directory, ec))
    if (is_temporary_output_name(entry.path().filename().string())) remove_file(entry.path());
  if (!file_opens((directory / "norvex.con").string())) return;
  for (const std::string_view name : solver_files) remove_file(directory / name);
}

void remove_unwritten_exchange_files(const IterationSettings& settings, const fs::path& directory) {
  if (settings.charge_iterate != 1) {
    remove_file(directory / "norvex.en");
    remove_file(directory / "norvex.ara");
  }
  if (settings.sur_iterate != 1) remove_file(directory / "norvex.etan");
  if (settings.vol_iterate != 1) remove_file(directory / "norvex.ernt");
}
