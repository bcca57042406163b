#include "tools/fieldmap/load_stored_results.h"

#include <stdlib.h>

#include <array>
#include <string>
#include <system_error>
#include <vector>

#include "solver/problem/read_problem.h"
#include "solver/run/compute_boundary_geometry.h"
#include "solver/run/read_iteration_inputs.h"
#include "solver/run/report_charges.h"
#include "solver/run/report_collocation_results.h"
#include "solver/run/run_error.h"
#include "solver/run/set_up_and_solve.h"
#include "solver/run/text_file.h"

namespace fs = std::filesystem;

namespace {

// A positive run mode takes the charges and node results from the stored
// files; 7 asks for neither the point dialogue (1) nor an option (2 to 6).
constexpr float stored_results_run_mode = 7.0f;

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

// Every per-node result array, zero-filled, last_node + 5 entries, as the
// solver's entry creates them after the resize.
void create_result_arrays(RunState& run) {
  const std::size_t n = static_cast<std::size_t>(run.model.last_node + 5);
  run.accumulated_charge.assign(n, Complex{});
  run.normal_angle.assign(n, 0.0f);
  run.element_half_area.assign(n, 0.0f);
  run.element_surface_resistance.assign(n, 0.0f);
  run.external_rhs.assign(n, Complex{});
  run.charge_density.assign(n, Complex{});
  for (auto* a : {&run.node_potential, &run.node_er1, &run.node_ez1, &run.node_en1, &run.node_et1,
                  &run.node_er2, &run.node_ez2, &run.node_en2, &run.node_et2})
    a->assign(n, Complex{});
}

// The result run's stages up to the collocation reports, in their order.
void run_result_stages(RunState& run) {
  run.run_mode = stored_results_run_mode;
  read_problem(run.model, double(run.run_mode));
  resize_after_reading(run.model);
  create_result_arrays(run);
  run.report = open_for_writing(report_file_name, "a");
  read_iteration_inputs(run);
  compute_boundary_geometry(run);
  set_up_and_solve(run);
  report_charges(run);
  report_collocation_results(run);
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
