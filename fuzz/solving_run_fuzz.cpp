// Feeds arbitrary bytes as "norvex.in" to a whole solving run (run mode -1:
// geometry, assembly, solution, reports and tables) and then to a run on the
// stored results. Problems of more than 100 nodes are skipped after reading,
// to keep one input within milliseconds. Refusal with a message is expected
// for most inputs; a crash, a hang or a sanitizer report is a fault.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/solver_run_fixture.h"
#include "solver/problem/problem_model.h"
#include "solver/run/read_problem.h"
#include "solver/base/run_error.h"
#include "solver/run/run_sequence.h"

namespace {

namespace fs = std::filesystem;

constexpr int largest_node = 99;

// Two table names for each of the most boundaries a 100-node problem can have.
std::string table_names() {
  std::string names;
  for (int b = 1; b <= (largest_node + 1) / 2; ++b)
    names += "b" + std::to_string(b) + "s1 b" + std::to_string(b) + "s2\n";
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzz_support::PrivateDirectory directory("solving_run_fuzz", true);
  static const std::string names = table_names();
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(directory.path, ec)) fs::remove_all(entry.path(), ec);
  fuzz_fixture::write_all("norvex.in", std::string_view(reinterpret_cast<const char*>(data), size));
  fuzz_fixture::write_all("fnam.in", names);
  try {
    ProblemModel model;
    read_problem(model, -1.0);
    if (model.last_node > largest_node) return 0;
  } catch (const RunError&) {
    return 0;  // refused by the reader, reported with a message
  }
  if (run_solver({"-1"}) == 0) run_solver({"7"});
  return 0;
}
