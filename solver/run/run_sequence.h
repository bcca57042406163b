// The solver's run: one sequence of stages that every entry goes through
// (the command line's run modes, --check, each mesh of --estimate-error,
// --inception and the library's solving run), so that none can skip one:
// the stored results' fingerprint, the driver's wipe, reading and
// discretization, the memory check, the contour check, the results, the
// files, the dialogue and the options.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "solver/problem/problem_model.h"
#include "solver/run/run_options.h"

struct RunState;

// Which entry runs the sequence: it decides the stages that differ
// between them (run_sequence says which).
enum class RunEntry {
  run_mode,       // ferrinl RUN_MODE, and the library's solve (run mode -1)
  check,          // ferrinl --check: reading and the checks only
  estimate_mesh,  // one mesh of ferrinl --estimate-error, in its private directory
  inception,      // ferrinl --inception: the stored results, for the inception that follows
};

// Sets a run up from the options read once: run.options, run.thread_count
// and the run mode the stages work in.
//
// Inputs:
//   options   the command line's and the environment's settings
//   run_mode  the run mode of the stages (the command's, -1 for a solve,
//             a positive one for the stored results)
// Outputs:
//   run  options, thread_count, run_mode
void start_run(RunState& run, const RunOptions& options, double run_mode);

// Reads "norvex.in" of run.directory into the run's model (as run.run_mode
// asks), sizes every array of the run and opens the report stream
// "norvex.out" for appending.
//
// Outputs:
//   run  model and problem_record; every per-node array last_node + 5
//        entries, zero-filled (create_result_arrays); report open
// Throws RunError as read_problem, or when the report cannot be opened.
void load_problem(RunState& run);

// The whole of a run but for the directory lock and the handling of its
// errors (run_guarded), on the files of run.directory, in this order:
//   1. stored results that belong to another problem are refused (before
//      anything is written or deleted; not for --check, which uses none,
//      nor the estimate's meshes, which refuse stored results after reading)
//   2. run mode 0: the driver's preservation and wipe
//   3. reading and discretization (load_problem); the entry refuses what it
//      cannot work on (the estimate stored results, the inception a
//      capacitive-resistive field)
//   4. a solving run: the memory check of the system
//   5. the contour check; --check ends here with its report
//   6. the results (compute_results)
//   7. the per-boundary files (not the inception), the driver's exchange
//      files, the summary of a solving run
//   8. run mode 1: the typed-in points; the report is closed
//   9. run modes 2 to 6: the post-processing option (working directory)
//
// Inputs:
//   run    set up by start_run (directory, console as the caller needs)
//   entry  the entry that runs it
// Outputs:
//   run    the finished run, its report closed
// Throws RunError (or std::bad_alloc) from the stage that fails.
void run_sequence(RunState& run, RunEntry entry);

// Refuses (RunError) a capacitive-resistive problem for the inception: its
// field does not scale with the potentials (the inception's entry, and a
// calling program's inception on a solution it holds).
void refuse_capacitive_resistive(const ProblemModel& model);

// Sizes every per-node array of the run (charges, normals, areas,
// resistances, right-hand side, densities, node results) to last_node + 5
// entries, zero-filled.
void create_result_arrays(RunState& run);

// The stages that produce the results, in their order: the hand-over
// inputs, the boundary geometry, the set-up and solution (nothing is solved
// when the run works on stored results, which are read instead), the
// collocation evaluation and the solution's check, the charge report and
// the collocation-point reports (solving: the stored results marked
// incomplete before the first of them is replaced, their record written
// after the last). The report
// stream stays open.
//
// Throws RunError from the stage that fails, the solution's check included.
void compute_results(RunState& run);

// The solver's command line: help, version, --check, --estimate-error,
// --inception, or a run mode, with the environment of the process.
//
// Inputs:
//   arguments  the command-line parameters after the program name
// Returns the exit status: 0 completed, 1 failed (the message on standard
// error; for a command line it does not take, followed by the usage).
int run_solver(const std::vector<std::string>& arguments);

// Runs `work` (a whole run) under the lock of the working directory. A
// RunError or a lack of memory is reported on standard error with its
// message and gives status 1; otherwise the status is that of the console
// output (1 when it could not all be written).
//
// Inputs:
//   work  the run
// Returns the exit status.
int run_guarded(const std::function<void()>& work);
