/*
 * Runs the input stage of a run on a throwaway RunState, using the run's own readers, so that a
 * missing or faulty hand-over file throws here just as it would there.
 */
#include "solver/run/read_handover_ahead.h"

#include "solver/base/read_numbers.h"
#include "solver/base/text_file.h"
#include "solver/run/read_accumulated_charges.h"
#include "solver/run/read_iteration_inputs.h"
#include "solver/run/read_problem.h"
#include "solver/run/run_sequence.h"
#include "solver/run/run_state.h"

namespace {

constexpr const char* initial_charge_flag_file_name = "v_norvex.ain";

}  // namespace

void read_handover_files_ahead(double run_mode, const std::filesystem::path& directory) {
  RunState run;
  run.run_mode = run_mode;
  run.directory = directory;
  run.console = false;
  if (!read_problem_quietly(run.model, run_mode, run.problem_record, directory)) return;
  resize_after_reading(run.model);
  create_result_arrays(run);
  // read_iteration_inputs prints its resistivity listings to run.report unconditionally, so it
  // needs an open stream even here.
  run.report = open_discarding_output();
  read_iteration_inputs(run);
  // The set-up reads these two when it solves (the stored-results flag
  // solves nothing).
  if (run.model.use_stored_results != 0) return;
  TextFile flag_file = open_for_reading(file_in(directory, initial_charge_flag_file_name));
  const int initial_charge_flag = require_int(flag_file, "the initial-charge flag");
  // Either condition is enough: with a flag of 0, a "v_norvex.nin" starting "1 0 1" sets
  // charge_pass to 1, and the charges are still read.
  if (initial_charge_flag == 1 || run.settings.charge_pass == 1)
    read_accumulated_charges(file_in(directory, accumulated_charge_file_name), run.model.last_node,
                             run.accumulated_charge);
}
