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
#include "solver/run/map_regions.h"
#include "solver/run/refine_mesh.h"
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
#include "solver/run/run_options.h"
#include "solver/run/run_post_processing.h"
#include "solver/run/run_state.h"
#include "solver/run/set_up_and_solve.h"
#include "solver/run/write_boundary_files.h"
#include "solver/run/write_summary.h"

namespace {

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

// What an entry does where the entries differ; every other stage is the
// same for all.
struct EntryStages {
  bool checks_stored_results;   // stored results must belong to the problem as it is now
  bool refuses_stored_results;  // the problem must be solved
  bool refuses_conduction;      // a capacitive-resistive field is refused
  bool ends_after_checks;       // nothing is solved nor read back
  bool writes_boundary_files;   // the per-boundary tables, norvex.etan, norvex.ernt
  bool follows_run_mode;        // the dialogue (1) and the options (2 to 6) as the run mode asks
};

EntryStages stages_of(RunEntry entry) {
  switch (entry) {
    case RunEntry::run_mode: return {true, false, false, false, true, true};
    case RunEntry::check: return {false, false, false, true, false, false};
    case RunEntry::estimate_mesh: return {false, true, false, false, true, false};
    case RunEntry::inception: return {true, false, true, false, false, false};
  }
  return {};
}

void refuse_stored_results(const RunState& run) {
  if (run.model.use_stored_results != 0)
    throw RunError(
        "\nError in file norvex.in: it asks for the stored results of an earlier run; the error estimate solves "
        "the problem (set the third number of the first line to 0).\n");
}

}  // namespace

void refuse_capacitive_resistive(const ProblemModel& model) {
  // With conduction the driver adapts the resistivities and the
  // accumulated charge to the field at the applied voltage: a field scaled
  // by a factor is not the field at that voltage.
  if (model.field_type == FieldType::ac_resistive)
    throw RunError(
        "\nError: norvex.in describes a capacitive-resistive field: its field does not scale with the applied\n"
        "potentials once resistivities and charges follow the field, so --inception works on the results of\n"
        "d.c. and capacitive a.c. solves only.\n");
}

namespace {

// The end of --check: the contours are sound, and how to draw them.
void report_sound_contours(RunState& run) {
  std::fprintf(run.report.get(), "\n** The contours are sound: checked only, nothing solved.\n");
  write_region_listing(run);
  close_checked(run.report);
  std::printf("\nThe contours of norvex.in are sound: %d boundaries, %d nodes.\n"
              "The echo is in norvex.out, the contours in norvex.con. To draw them:\n"
              "  tools/ferrin_plot.py . --contours      (writes contour_check.png and .svg)\n",
              run.model.last_boundary + 1, run.model.last_node + 1);
}

}  // namespace

void start_run(RunState& run, const RunOptions& options, double run_mode) {
  run.options = options;
  run.thread_count = options.thread_count;
  run.run_mode = run_mode;
}

void run_sequence(RunState& run, RunEntry entry) {
  const EntryStages stages = stages_of(entry);
  if (stages.checks_stored_results) check_stored_results_belong_to_problem(run.run_mode, run.directory);
  const bool driver = stages.follows_run_mode && is_driver_mode(run.run_mode);
  if (driver) {
    read_handover_files_ahead(run.run_mode, run.directory);
    preserve_and_wipe_files();
  }
  load_problem(run);
  if (stages.refuses_stored_results) refuse_stored_results(run);
  if (stages.refuses_conduction) refuse_capacitive_resistive(run.model);
  // A system that cannot fit is refused before the stages whose cost grows
  // with the problem; a faulty contour before anything is solved.
  const bool solving = run.model.use_stored_results == 0;
  if (solving) {
    remove_leftovers_of_killed_runs(run.directory);
    check_solve_fits(run);
  }
  check_contours(run.model, run.problem_record, run.report.get());
  map_regions(run);
  if (stages.ends_after_checks) {
    write_region_file(run.regions, run.directory);
    report_sound_contours(run);
    return;
  }
  compute_results(run);
  if (stages.writes_boundary_files) write_boundary_files(run);
  if (driver) remove_unwritten_exchange_files(run.settings);
  if (solving) write_summary(run);
  if (solving) write_region_listing(run);
  if (stages.follows_run_mode && run_mode_is(run.run_mode, 1)) results_at_points(run, run.report.get());
  close_checked(run.report);
  if (!stages.follows_run_mode) return;
  for (int option = 2; option <= 6; ++option)
    if (run_mode_is(run.run_mode, option)) run_post_processing(run);
}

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
  // The run sequence maps the regions right after the contour check; a
  // stage run on its own maps them here.
  if (run.regions.regions.empty()) map_regions(run);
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
  report_compressed_solve(run.report.get(), run.compressed_solve, run.collocation_compression);
  if (solving) write_region_file(run.regions, run.directory);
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

namespace {

// The command line's run, from the options read.
int run_command(const RunOptions& options) {
  switch (options.command) {
    case RunCommand::help:
      std::fputs(usage_text().c_str(), stdout);
      return console_output_checked();
    case RunCommand::version:
      std::printf("ferrinl %s\n", FERRIN_VERSION);
      return console_output_checked();
    case RunCommand::check:
      return run_guarded([&] {
        RunState run;
        // Read as a solving run reads, touching nothing else.
        start_run(run, options, -1.0);
        run_sequence(run, RunEntry::check);
      });
    case RunCommand::estimate_error:
      return run_guarded([&] { estimate_error(options); });
    case RunCommand::refine:
      return run_guarded([&] { refine_mesh(options); });
    case RunCommand::inception:
      return run_guarded([&] { run_inception(options); });
    case RunCommand::run_mode:
      return run_guarded([&] {
        RunState run;
        start_run(run, options, options.run_mode);
        run_sequence(run, RunEntry::run_mode);
      });
  }
  return 1;
}

}  // namespace

int run_solver(const std::vector<std::string>& arguments) {
  RunOptions options;
  try {
    options = parse_run_options(arguments, process_environment);
  } catch (const ArgumentError& e) {
    std::fputs(e.what(), stderr);
    // A missing parameter is told in one line, as it always was.
    if (!arguments.empty()) {
      std::fputs("\n", stderr);
      std::fputs(usage_text().c_str(), stderr);
    }
    return 1;
  } catch (const RunError& e) {
    std::fputs(e.what(), stderr);
    return 1;
  }
  return run_command(options);
}
