/*
 * Checks that a directory holds the files of a solved problem, then has load_stored_solution fill
 * the caller's run from it. The checks come first so that a missing file is reported with the
 * command that produces it. RunError and filesystem errors from the loading leave as RunError with
 * this tool's name added.
 */
#include "tools/fieldmap/load_stored_results.h"

#include <array>
#include <string>
#include <system_error>
#include <vector>

#include "solver/base/run_error.h"
#include "solver/base/text_file.h"
#include "solver/run/load_stored_solution.h"

namespace fs = std::filesystem;

namespace {

// What a result run reads: the problem, the charges, the node results.
constexpr std::array<const char*, 3> stored_files = {"norvex.in", "norvex.q", "norvex.rsl"};

}  // namespace

void load_stored_results(const fs::path& results_dir, RunState& run) {
  const std::string where = results_dir.string();
  std::error_code ec;
  // With ec passed, a path that cannot be examined yields false instead of a filesystem_error, so
  // it ends in this same message.
  if (!fs::is_directory(results_dir, ec))
    throw RunError("ferrin_fieldmap: " + where + " is not a directory\n");
  for (const char* name : stored_files)
    if (!file_opens((results_dir / name).string()))
      throw RunError("ferrin_fieldmap: can not read " + (results_dir / name).string() +
                     " (a solved problem is needed: run \"ferrinl -1\" there first)\n");

  try {
    load_stored_solution(results_dir, run);
  } catch (const RunError& e) {
    throw RunError(std::string(e.what()) + "ferrin_fieldmap: the stored results in " + where +
                   " can not be used\n");
  } catch (const fs::filesystem_error& e) {
    throw RunError("ferrin_fieldmap: " + std::string(e.what()) + "\n");
  }
}
