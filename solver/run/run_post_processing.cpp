#include "solver/run/run_post_processing.h"

#include "solver/plots/plot_equifield.h"
#include "solver/plots/plot_equipotentials.h"
#include "solver/plots/plot_field_along_lines.h"
#include "solver/plots/plot_field_line.h"
#include "solver/plots/plot_field_vectors.h"
#include "solver/run/run_mode.h"

// The run mode picks at most one option: the tests are 0.0001 wide and the
// options one apart.
void run_post_processing(RunState& run) {
  if (run_mode_is(run.run_mode, 2)) plot_field_along_lines(run, run.thread_count);
  if (run_mode_is(run.run_mode, 3)) plot_equipotentials(run, run.thread_count);
  if (run_mode_is(run.run_mode, 4)) plot_field_vectors(run, run.thread_count);
  if (run_mode_is(run.run_mode, 5)) plot_equifield(run);
  if (run_mode_is(run.run_mode, 6)) plot_field_line(run, run.thread_count);
}
