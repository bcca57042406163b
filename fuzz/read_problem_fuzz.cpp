// Feeds arbitrary bytes to the problem reader as "norvex.in", and what it
// accepts to the contour checks. Rejection with
// a RunError is the expected outcome for most inputs; a crash, a hang, a
// sanitizer report or any other exception is a fault.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "solver/problem/check_contours.h"
#include "solver/problem/problem_model.h"
#include "solver/run/read_problem.h"
#include "solver/base/run_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzz_support::PrivateDirectory directory("read_problem_fuzz");
  {
    std::ofstream input("norvex.in", std::ios::binary | std::ios::trunc);
    input.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  ProblemModel model;
  ProblemRecord record;
  try {
    read_problem(model, -1.0, record);
    // The contour checks of every run, on what the reader accepted; the
    // largest problems only cost time here.
    resize_after_reading(model);
    if (model.last_node < 100000) check_contours(model, record, nullptr);
  } catch (const RunError&) {
    // Bad input, reported with a message: the reader did its job.
  }
  return 0;
}
