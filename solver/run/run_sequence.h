// The solver's run: checks and converts the run mode, prepares the working
// directory, creates the run's arrays and calls every stage in order.
#pragma once

#include <functional>

#include <string>
#include <vector>

struct RunState;

// Reads "norvex.in" into the run's model (as run.run_mode asks), sizes every
// array of the run (per node last_node + 5 entries, zero-filled) and opens
// the report stream "norvex.out" for appending.
void load_problem(RunState& run);

// Every stage of a run, as run.run_mode asks, on the files of run.directory:
// the whole of a run but for the directory lock and the handling of its
// errors (run_guarded). The options 2 to 6 work on the working directory.
void run_stages(RunState& run);

// Every per-node array of the run: zero-filled, last_node + 5 entries.
void create_result_arrays(RunState& run);

// The stages that produce the results, in their order: the hand-over
// inputs, the boundary geometry, the set-up and solution (nothing is solved
// when the run works on stored results), the charge report and the
// collocation-point reports. The report stream stays open.
void compute_results(RunState& run);

// arguments: the command-line parameters after the program name.
// Returns the exit status (0 completed, 1 failed).
int run_solver(const std::vector<std::string>& arguments);

// Runs `work` (a whole run) under the lock of the working directory. A
// RunError or a lack of memory is reported on standard error with its
// message and gives status 1; otherwise the status is that of the console
// output (1 when it could not all be written).
int run_guarded(const std::function<void()>& work);
