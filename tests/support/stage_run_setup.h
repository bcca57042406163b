// Prepares an in-process RunState the way the solver entry does: the real
// problem reader on a problem text in the current directory, the resize,
// the zero-filled result arrays and the report stream opened for appending.
#pragma once

#include <string>

#include "solver/run/run_sequence.h"
#include "solver/run/run_state.h"
#include "tests/support/test_support.h"

namespace stage_setup {

inline RunState prepare_run(const std::string& problem_text, double run_mode = -1.0) {
  test_support::write_file("norvex.in", problem_text);
  RunState run;
  run.run_mode = run_mode;
  load_problem(run);
  return run;
}

// What the stages appended to "norvex.out" after the reader's echo.
inline std::string report_after_echo(RunState& run, const std::string& echo) {
  close_checked(run.report);
  return test_support::read_file("norvex.out").substr(echo.size());
}

}  // namespace stage_setup
