#include "solver/run/run_sequence.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <optional>

#include "solver/evaluation/evaluate_collocation_nodes.h"
#include "solver/problem/check_contours.h"
#include "solver/run/read_problem.h"
#include "solver/run/check_finite_results.h"
#include "solver/run/check_solution.h"
#include "solver/run/estimate_error.h"
#include "solver/run/compute_boundary_geometry.h"
#include "solver/run/create_system_matrix.h"
#include "solver/run/directory_lock.h"
#include "solver/run/preserve_and_wipe_files.h"
#include "solver/run/read_handover_ahead.h"
#include "solver/run/read_iteration_inputs.h"
#include "solver/run/read_stored_results.h"
#include "solver/run/remove_leftovers.h"
#include "solver/run/report_charges.h"
#include "solver/run/report_collocation_results.h"
#include "solver/plots/results_at_points.h"
#include "solver/run/results_fingerprint.h"
#include "solver/base/run_error.h"
#include "solver/run/run_inception.h"
#include "solver/run/run_mode.h"
#include "solver/run/run_post_processing.h"
#include "solver/run/run_state.h"
#include "solver/run/set_up_and_solve.h"
#include "solver/base/thread_setting.h"
#include "solver/run/write_boundary_files.h"
#include "solver/run/write_summary.h"

namespace {

constexpr const char* usage_text =
    "Usage: ferrinl RUN_MODE\n"
    "       ferrinl --check\n"
    "\n"
    "Surface-charge field solver for planar and axisymmetric high-voltage\n"
    "arrangements. Works on the files of the current directory.\n"
    "\n"
    "Run modes:\n"
    "  0      solve as the iteration driver does: delete the solver's own listings\n"
    "         and option files and the tables of fnam.in, keep norvex.in and the\n"
    "         stored results, read the driver's v_* files\n"
    "  -1     (any value below 0) solve, touching nothing else in the directory\n"
    "  1      potential and field at points typed in on the console\n"
    "  2      field along lines                 -> norvex.lin\n"
    "  3      equipotential lines               -> norvex.eqp, norvex.eqp_cfg\n"
    "  4      field vectors                     -> norvex.vec\n"
    "  5      equifield lines                   -> norvex.eqf\n"
    "  6      field line through a point        -> norvex.fld\n"
    "  Modes above 0 work on the stored results norvex.q and norvex.rsl.\n"
    "\n"
    "ferrinl --inception GAS [--pressure BAR] [--temperature CELSIUS] [--k VALUE]\n"
    "         discharge inception in air or SF6 on the stored results -> norvex.inc\n"
    "\n"
    "Input:   norvex.in (problem), fnam.in (names of the per-boundary tables)\n"
    "Output:  norvex.out (echo and listings), norvex.con (contours),\n"
    "         norvex.q (charges), norvex.rsl (node results), norvex.etan,\n"
    "         norvex.ernt, the per-boundary tables named in fnam.in,\n"
    "         norvex.sum (summary of a solving run, printed too in modes below 0)\n"
    "\n"
    "Options: --check       read norvex.in and check its contours; writes only\n"
    "                       norvex.out and norvex.con\n"
    "         --estimate-error   solve as given and with every segment's element\n"
    "                            count doubled (in a temporary directory); write\n"
    "                            norvex.sum with the change and the estimated error\n"
    "         -h, --help    this text;  --version    the version\n"
    "A run mode is a number; any other word is refused.\n";

bool is_help(const std::string& a) { return a == "-h" || a == "--help"; }

// The console is an output like the files: when it is redirected to a file
// and a write fails (a full disk), the run must not end as completed.
int console_output_checked() {
  errno = 0;
  const bool flush_failed = std::fflush(stdout) != 0;
  if (!flush_failed && !std::ferror(stdout)) return 0;
  // Without a failing flush the error came from an earlier write, whose
  // reason is no longer known.
  std::fprintf(stderr, "\nError writing the console output (standard output): %s\n",
               flush_failed ? std::strerror(errno) : "a write failed, the output is incomplete");
  return 1;
}

}  // namespace

void create_result_arrays(RunState& run) {
  const std::size_t n = static_cast<std::size_t>(run.model.last_node + 5);
  run.accumulated_charge.assign(n, Complex{});
  run.normal_angle.assign(n, 0.0);
  run.element_half_area.assign(n, 0.0);
  run.element_surface_resistance.assign(n, 0.0);
  run.external_rhs.assign(n, Complex{});
  run.charge_density.assign(n, Complex{});
  for (auto* a : {&run.node_potential, &run.node_er1, &run.node_ez1, &run.node_en1, &run.node_et1,
                  &run.node_er2, &run.node_ez2, &run.node_en2, &run.node_et2})
    a->assign(n, Complex{});
}

namespace {

// A run on stored results first makes sure they belong to norvex.in as it is
// now, before it writes or deletes anything.
void check_stored_results_belong_to_problem(double run_mode, const std::filesystem::path& directory) {
  ProblemModel model;
  ProblemRecord record;
  if (!read_problem_quietly(model, run_mode, record, directory)) return;  // the run's own reading says why
  if (model.use_stored_results == 1) check_fingerprint(record, directory);
}

}  // namespace

void run_stages(RunState& run) {
  check_stored_results_belong_to_problem(run.run_mode, run.directory);
  if (is_driver_mode(run.run_mode)) {
    read_handover_files_ahead(run.run_mode, run.directory);
    preserve_and_wipe_files();
  }
  load_problem(run);
  // A system that cannot fit is refused before the stages whose cost grows
  // with the problem; a faulty contour before anything is solved.
  if (run.model.use_stored_results == 0) {
    remove_leftovers_of_killed_runs(run.directory);
    check_system_fits(run.model.last_node);
  }
  check_contours(run.model, run.problem_record, run.report.get());
  compute_results(run);
  write_boundary_files(run);
  if (is_driver_mode(run.run_mode)) remove_unwritten_exchange_files(run.settings);
  if (run.model.use_stored_results == 0) write_summary(run);
  if (run_mode_is(run.run_mode, 1)) results_at_points(run, run.report.get());
  close_checked(run.report);
  for (int option = 2; option <= 6; ++option)
    if (run_mode_is(run.run_mode, option)) run_post_processing(run);
}

namespace {

// The first step of writing a problem: read it and check its contours,
// writing only the echo and the contour table, and say how to draw them.
void check_only(RunState& run) {
  run.run_mode = -1.0;  // reads the file as a solving run does, touching nothing else
  load_problem(run);
  check_contours(run.model, run.problem_record, run.report.get());
  std::fprintf(run.report.get(), "\n** The contours are sound: checked only, nothing solved.\n");
  close_checked(run.report);
  std::printf("\nThe contours of norvex.in are sound: %d boundaries, %d nodes.\n"
              "The echo is in norvex.out, the contours in norvex.con. To draw them:\n"
              "  tools/ferrin_plot.py . --contours      (writes contour_check.png and .svg)\n",
              run.model.last_boundary + 1, run.model.last_node + 1);
}

}  // namespace

void load_problem(RunState& run) {
  read_problem(run.model, double(run.run_mode), run.problem_record, run.directory);
  resize_after_reading(run.model);
  create_result_arrays(run);
  run.report = open_for_writing(file_in(run.directory, report_file_name), "a");
}

// A solving run evaluates its collocation nodes right after the solve and
// checks the solution against the conditions it was built from, before any
// result file is written: a solution that fails leaves the files of the
// previous run as they were.
SolutionCheck evaluate_and_check_solution(RunState& run) {
  if (run.model.use_stored_results != 0) return {};
  check_finite_densities(run.model, run.charge_density);
  evaluate_collocation_nodes(run, run.thread_count);
  run.node_results_evaluated = true;
  check_finite_node_results(run);
  const SolutionCheck check = check_solution(run);
  try {
    enforce_solution_check(run, check);
  } catch (const RunError&) {
    report_solution_check(run.report.get(), check);
    close_checked(run.report);
    throw;
  }
  return check;
}

void compute_results(RunState& run) {
  const bool solving = run.model.use_stored_results == 0;
  read_iteration_inputs(run);
  compute_boundary_geometry(run);
  set_up_and_solve(run);
  if (!solving) read_stored_results(run);
  const SolutionCheck check = evaluate_and_check_solution(run);
  close_checked(run.held_area_file);
  if (solving) mark_results_incomplete(run.directory);
  report_charges(run);
  report_collocation_results(run);
  report_solution_check(run.report.get(), check);
  if (solving) write_results_record(run.problem_record, run.directory);
}

int run_guarded(const std::function<void()>& work) {
  try {
    const DirectoryLock lock = lock_working_directory();
    work();
  } catch (const RunError& e) {
    std::fflush(stdout);
    std::fputs(e.what(), stderr);
    return 1;
  } catch (const std::bad_alloc&) {
    std::fflush(stdout);
    std::fputs("\nError: not enough memory for this problem.\n", stderr);
    return 1;
  }
  return console_output_checked();
}

int run_solver(const std::vector<std::string>& arguments) {
  if (arguments.empty()) {
    std::fputs("\nError: No parameter for ferrin specified!\n", stderr);
    return 1;
  }
  const std::string& parameter = arguments.front();
  if (is_help(parameter)) {
    std::fputs(usage_text, stdout);
    return 0;
  }
  if (parameter == "--inception") return run_inception(arguments);
  if (parameter == "--version") {
    std::printf("ferrinl %s\n", FERRIN_VERSION);
    return 0;
  }
  if (parameter == "--check")
    return run_guarded([] {
      RunState run;
      check_only(run);
    });
  if (parameter == "--estimate-error") return run_guarded([] { estimate_error(thread_count_from_environment()); });
  const std::optional<double> run_mode = parse_run_mode(parameter);
  if (!run_mode) {
    std::fprintf(stderr, "\nError: \"%s\" is not a run mode (a number) nor an option.\n\n", parameter.c_str());
    std::fputs(usage_text, stderr);
    return 1;
  }
  return run_guarded([&] {
    RunState run;
    run.run_mode = *run_mode;
    run.thread_count = thread_count_from_environment();
    run_stages(run);
  });
}
