#include "solver/run/run_inception.h"

#include "solver/plots/discharge_inception.h"
#include "solver/plots/report_discharge_inception.h"
#include "solver/plots/write_inception_file.h"
#include "solver/run/run_sequence.h"
#include "solver/run/run_state.h"

namespace {

// A positive run mode that names no option: the problem is read to work on
// the stored results, and neither the dialogue nor an option runs.
constexpr double stored_results_mode = 0.5;

}  // namespace

void run_inception(const RunOptions& options) {
  RunState run;
  start_run(run, options, stored_results_mode);
  run_sequence(run, RunEntry::inception);
  const InceptionSettings& settings = options.inception;
  const InceptionResult result = find_discharge_inception(run, settings, run.thread_count);
  write_inception_file(run.model, settings, result);
  report_discharge_inception(run.model, settings, result);
}
