// Feeds arbitrary bytes to the problem reader as "norvex.in". Rejection with
// a RunError is the expected outcome for most inputs; a crash, a hang, a
// sanitizer report or any other exception is a fault.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "solver/problem/problem_model.h"
#include "solver/problem/read_problem.h"
#include "solver/run/run_error.h"

namespace {

namespace fs = std::filesystem;

// The reader works in the current directory: every run of this process
// uses one private directory, removed when the process ends normally.
struct PrivateDirectory {
  fs::path path;
  PrivateDirectory()
      : path(fs::temp_directory_path() / ("read_problem_fuzz_" + std::to_string(::getpid()))) {
    fs::create_directories(path);
    fs::current_path(path);
  }
  ~PrivateDirectory() {
    std::error_code ec;
    fs::current_path(path.parent_path(), ec);
    fs::remove_all(path, ec);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const PrivateDirectory directory;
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
