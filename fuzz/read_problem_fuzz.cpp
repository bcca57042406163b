// Feeds arbitrary bytes to the problem reader as "norvex.in". Rejection with
// a RunError is the expected outcome for most inputs; a crash, a hang, a
// sanitizer report or any other exception is a fault.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "solver/problem/problem_model.h"
#include "solver/problem/read_problem.h"
#include "solver/run/run_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzz_support::PrivateDirectory directory("read_problem_fuzz");
  {
    std::ofstream input("norvex.in", std::ios::binary | std::ios::trunc);
    input.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  ProblemModel model;
  try {
    read_problem(model, -1.0);
  } catch (const RunError&) {
    // Bad input, reported with a message: the reader did its job.
  }
  return 0;
}
