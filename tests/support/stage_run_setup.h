// Prepares an in-process RunState the way the solver entry does: the real
// problem reader on a problem text in the current directory, the resize,
// the zero-filled result arrays and the report stream opened for appending.
#pragma once

#include <string>

#include "solver/run/compute_boundary_geometry.h"
#include "solver/run/read_iteration_inputs.h"
#include "solver/run/run_sequence.h"
#include "solver/run/run_state.h"
#include "solver/run/set_up_and_solve.h"
#include "tests/support/test_support.h"

namespace stage_setup {

inline RunState prepare_run(const std::string& problem_text, double run_mode = -1.0) {
  test_support::write_file("norvex.in", problem_text);
  RunState run;
  run.run_mode = run_mode;
  load_problem(run);
  return run;
}

// A run prepared as above whose system is assembled and row-scaled, as the
// set-up stage leaves it for the elimination.
inline RunState assembled_run(const std::string& problem_text) {
  RunState run = prepare_run(problem_text);
  read_iteration_inputs(run);
  compute_boundary_geometry(run);
  assemble_and_scale(run);
  return run;
}

// What the stages appended to "norvex.out" after the reader's echo.
inline std::string report_after_echo(RunState& run, const std::string& echo) {
  close_checked(run.report);
  return test_support::read_file("norvex.out").substr(echo.size());
}

}  // namespace stage_setup
