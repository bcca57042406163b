// Reads a problem given as text in-process, in a scratch directory, and
// keeps the model and the files the reader wrote.
#pragma once

#include <string>

#include "solver/problem/problem_model.h"
#include "solver/run/read_problem.h"
#include "tests/support/test_support.h"

namespace problem_test {

struct ReadProblem {
  ProblemModel model;
  std::string echo;      // norvex.out
  std::string contours;  // norvex.con
};

inline ReadProblem read_problem_text(const std::string& text, double run_mode = -1.0) {
  test_support::ScratchDir dir;
  test_support::write_file(dir / "norvex.in", text);
  ReadProblem result;
  {
    test_support::WorkingDir here(dir.path());
    read_problem(result.model, run_mode);
  }
  result.echo = test_support::read_file(dir / "norvex.out");
  result.contours = test_support::read_file(dir / "norvex.con");
  return result;
}

inline bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace problem_test
