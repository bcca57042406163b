// The solver's run: checks and converts the run mode, prepares the working
// directory, creates the run's arrays and calls every stage in order.
#pragma once

#include <functional>

#include <string>
#include <vector>

struct RunState;

// Reads "norvex.in" of run.directory into the run's model (as run.run_mode
// asks), sizes every array of the run and opens the report stream
// "norvex.out" for appending.
//
// Outputs:
//   run  model and problem_record; every per-node array last_node + 5
//        entries, zero-filled (create_result_arrays); report open
// Throws RunError as read_problem, or when the report cannot be opened.
void load_problem(RunState& run);

// Every stage of a run, as run.run_mode asks, on the files of run.directory:
// the whole of a run but for the directory lock and the handling of its
// errors (run_guarded). The options 2 to 6 work on the working directory.
//
// Throws RunError (or std::bad_alloc) from the stage that fails.
void run_stages(RunState& run);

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
// --inception, or a run mode.
//
// Inputs:
//   arguments  the command-line parameters after the program name
// Returns the exit status: 0 completed, 1 failed (the message on standard
// error).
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
