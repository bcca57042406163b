#include "tools/fieldmap/load_stored_results.h"

#include <stdlib.h>

#include <array>
#include <string>
#include <system_error>
#include <vector>

#include "solver/run/results_fingerprint.h"
#include "solver/base/run_error.h"
#include "solver/run/run_sequence.h"
#include "solver/base/text_file.h"

namespace fs = std::filesystem;

namespace {

// A positive run mode takes the charges and node results from the stored
// files; 7 asks for neither the point dialogue (1) nor an option (2 to 6).
constexpr double stored_results_run_mode = 7.0;

// What a result run reads: the problem, the charges, the node results.
constexpr std::array<const char*, 3> stored_files = {"norvex.in", "norvex.q", "norvex.rsl"};

// A fresh directory under the system's temporary directory, removed with
// everything in it at the end of the scope.
struct ScratchCopy {
  fs::path path;
  ScratchCopy() {
    std::string pattern = (fs::temp_directory_path() / "ferrin_fieldmap.XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr)
      throw RunError("ferrin_fieldmap: cannot create a temporary directory under " +
                     fs::temp_directory_path().string() + "\n");
    path = name.data();
  }
  ~ScratchCopy() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  ScratchCopy(const ScratchCopy&) = delete;
  ScratchCopy& operator=(const ScratchCopy&) = delete;
};

// The stages work on the files of the current directory.
struct CurrentDirectory {
  fs::path previous;
  explicit CurrentDirectory(const fs::path& dir) : previous(fs::current_path()) { fs::current_path(dir); }
  ~CurrentDirectory() {
    std::error_code ec;
    fs::current_path(previous, ec);
  }
  CurrentDirectory(const CurrentDirectory&) = delete;
  CurrentDirectory& operator=(const CurrentDirectory&) = delete;
};

// The result run's stages up to the collocation reports, in their order.
void run_result_stages(RunState& run) {
  run.run_mode = stored_results_run_mode;
  load_problem(run);
  check_fingerprint(run.problem_record);
  compute_results(run);
  close_report(run);
}

}  // namespace

void load_stored_results(const fs::path& results_dir, RunState& run) {
  const std::string where = results_dir.string();
  std::error_code ec;
  if (!fs::is_directory(results_dir, ec))
    throw RunError("ferrin_fieldmap: " + where + " is not a directory\n");
  for (const char* name : stored_files)
    if (!file_opens((results_dir / name).string()))
      throw RunError("ferrin_fieldmap: can not read " + (results_dir / name).string() +
                     " (a solved problem is needed: run \"ferrinl -1\" there first)\n");

  const ScratchCopy scratch;
  for (const char* name : stored_files) {
    fs::copy_file(results_dir / name, scratch.path / name, ec);
    if (ec)
      throw RunError("ferrin_fieldmap: can not copy " + (results_dir / name).string() + " to " +
                     scratch.path.string() + ": " + ec.message() + "\n");
  }
  // The fingerprint, when there is one, shows whether the results belong to norvex.in.
  if (file_opens((results_dir / fingerprint_file_name).string()))
    fs::copy_file(results_dir / fingerprint_file_name, scratch.path / fingerprint_file_name, ec);
  try {
    const CurrentDirectory in_scratch(scratch.path);
    run_result_stages(run);
  } catch (const RunError& e) {
    throw RunError(std::string(e.what()) + "ferrin_fieldmap: the stored results in " + where +
                   " can not be used\n");
  } catch (const fs::filesystem_error& e) {
    throw RunError("ferrin_fieldmap: " + std::string(e.what()) + "\n");
  }
}
