#include "solver/run/run_sequence.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

#include "solver/problem/read_problem.h"
#include "solver/run/estimate_error.h"
#include "solver/run/compute_boundary_geometry.h"
#include "solver/run/preserve_and_wipe_files.h"
#include "solver/run/read_iteration_inputs.h"
#include "solver/run/report_charges.h"
#include "solver/run/report_collocation_results.h"
#include "solver/run/results_at_points.h"
#include "solver/run/run_error.h"
#include "solver/run/run_mode.h"
#include "solver/run/run_post_processing.h"
#include "solver/run/run_state.h"
#include "solver/run/set_up_and_solve.h"
#include "solver/run/thread_setting.h"
#include "solver/run/write_boundary_files.h"
#include "solver/run/write_summary.h"

namespace {

constexpr const char* usage_text =
    "Usage: ferrinl RUN_MODE\n"
    "\n"
    "Surface-charge field solver for planar and axisymmetric high-voltage\n"
    "arrangements. Works on the files of the current directory.\n"
    "\n"
    "Run modes:\n"
    "  0      solve as the iteration driver does: keep norvex.in and the stored\n"
    "         results, delete the other norvex.* files, read the driver's v_* files\n"
    "  -1     (any value below 0) solve, touching nothing else in the directory\n"
    "  1      potential and field at points typed in on the console\n"
    "  2      field along lines                 -> norvex.lin\n"
    "  3      equipotential lines               -> norvex.eqp, norvex.eqp_cfg\n"
    "  4      field vectors                     -> norvex.vec\n"
    "  5      equifield lines                   -> norvex.eqf\n"
    "  6      field line through a point        -> norvex.fld\n"
    "  Modes above 0 work on the stored results norvex.q and norvex.rsl.\n"
    "\n"
    "Input:   norvex.in (problem), fnam.in (names of the per-boundary tables)\n"
    "Output:  norvex.out (echo and listings), norvex.con (contours),\n"
    "         norvex.q (charges), norvex.rsl (node results), norvex.etan,\n"
    "         norvex.ernt, the per-boundary tables named in fnam.in,\n"
    "         norvex.sum (summary of a solving run, printed too in modes below 0)\n"
    "\n"
    "Options: -h, --help    this text;  --version    the version\n"
    "         --estimate-error   solve as given and with every segment's element\n"
    "                            count doubled (in a temporary directory); write\n"
    "                            norvex.sum with the change and the estimated error\n";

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

// Every per-node result array: zero-filled, one entry per node plus margin.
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

void run_stages(RunState& run) {
  if (is_driver_mode(run.run_mode)) preserve_and_wipe_files();
  load_problem(run);
  compute_results(run);
  write_boundary_files(run);
  if (run.model.use_stored_results == 0) write_summary(run);
  if (run_mode_is(run.run_mode, 1)) results_at_points(run);
  close_report(run);
  for (int option = 2; option <= 6; ++option)
    if (run_mode_is(run.run_mode, option)) run_post_processing(run);
}

}  // namespace

void load_problem(RunState& run) {
  read_problem(run.model, double(run.run_mode));
  resize_after_reading(run.model);
  create_result_arrays(run);
  run.report = open_for_writing(report_file_name, "a");
}

void compute_results(RunState& run) {
  read_iteration_inputs(run);
  compute_boundary_geometry(run);
  set_up_and_solve(run);
  report_charges(run);
  report_collocation_results(run);
}

void reopen_report(RunState& run) {
  close_checked(run.report);
  run.report = open_for_writing(report_file_name, "a");
}

void close_report(RunState& run) { close_checked(run.report); }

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
  if (parameter == "--version") {
    std::printf("ferrinl %s\n", FERRIN_VERSION);
    return 0;
  }
  try {
    RunState run;
    if (parameter == "--estimate-error") {
      estimate_error(thread_count_from_environment());
      return console_output_checked();
    }
    run.run_mode = parse_run_mode(parameter);
    run.thread_count = thread_count_from_environment();
    run_stages(run);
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
