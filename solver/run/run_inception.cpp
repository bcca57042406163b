#include "solver/run/run_inception.h"

#include <cstdio>
#include <new>

#include "solver/plots/discharge_inception.h"
#include "solver/plots/report_discharge_inception.h"
#include "solver/plots/write_inception_file.h"
#include "solver/run/inception_options.h"
#include "solver/base/run_error.h"
#include "solver/run/run_sequence.h"
#include "solver/run/run_state.h"
#include "solver/base/thread_setting.h"

namespace {

// A positive run mode that names no option: the problem is read to work on
// the stored results, and neither the dialogue nor an option runs.
constexpr double stored_results_mode = 0.5;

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

int run_inception(const std::vector<std::string>& arguments) {
  return run_guarded([&] {
    const InceptionSettings settings = parse_inception_options(arguments);
    RunState run;
    run.run_mode = stored_results_mode;
    run.thread_count = thread_count_from_environment();
    load_problem(run);
    refuse_capacitive_resistive(run.model);
    compute_results(run);
    close_checked(run.report);
    const InceptionResult result = find_discharge_inception(run, settings, run.thread_count);
    write_inception_file(run.model, settings, result);
    report_discharge_inception(run.model, settings, result);
  });
}
