#include "solver/run/load_stored_solution.h"

#include <cstdio>
#include <utility>

#include "solver/base/run_error.h"
#include "solver/base/text_file.h"
#include "solver/problem/parse_problem.h"
#include "solver/run/compute_boundary_geometry.h"
#include "solver/run/map_regions.h"
#include "solver/run/read_iteration_inputs.h"
#include "solver/run/read_problem.h"
#include "solver/run/read_stored_results.h"
#include "solver/run/results_fingerprint.h"
#include "solver/run/run_sequence.h"
#include "solver/run/set_up_and_solve.h"

namespace {

// A positive run mode takes the charges and node results from the stored
// files; 7 asks for neither the point dialogue (1) nor an option (2 to 6).
constexpr double stored_results_run_mode = 7.0;

}  // namespace

void load_stored_solution(const std::filesystem::path& directory, RunState& run) {
  run.directory = directory;
  run.run_mode = stored_results_run_mode;
  run.console = false;
  ParsedProblem parsed = parse_problem(read_problem_text(directory), run.run_mode);
  run.model = std::move(parsed.model);
  run.problem_record = std::move(parsed.record);
  check_fingerprint(run.problem_record, directory);
  resize_after_reading(run.model);
  create_result_arrays(run);
  // The stages list what they do in the report; here nobody reads it.
  run.report.name = "/dev/null";
  run.report.file.reset(std::fopen("/dev/null", "w"));
  if (!run.report) throw RunError("\nError: can not open /dev/null for writing\n");
  map_regions(run);
  read_iteration_inputs(run);
  compute_boundary_geometry(run);
  set_up_and_solve(run);
  read_stored_results(run);
  close_checked(run.report);
}
