// Feeds arbitrary bytes as the console answers of a result run on a solved
// problem: the first byte b chooses the run mode 1 + b % 6 (1 typed-in
// points, 2 field along lines, 3 equipotential lines, 4 field vectors,
// 5 equifield lines, 6 a field line) and the field, a.c. or d.c. by the
// parity of b / 6 ('0' to '5' a.c., '6' to ';' d.c.); the rest is standard
// input up to its end. A crash, a hang, a sanitizer report or unbounded
// memory growth is a fault.
//
// Some answers legitimately cost much work (every invalid equipotential
// search range repeats the search for the start of the line), so the
// problems are the smallest ones and inputs are kept short: the longest
// input asks for about 30 searches, some seconds under the sanitizers; the
// fuzz script allows this target 60 s per input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/solver_run_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzz_fixture::SolvedProblemDirectory ac_directory(fuzz_fixture::smallest_problem, "ac");
  static const fuzz_fixture::SolvedProblemDirectory dc_directory(fuzz_fixture::smallest_dc_problem, "dc");
  constexpr std::size_t longest_input = 128;  // bytes
  if (size == 0 || size > longest_input) return 0;
  const int mode = 1 + data[0] % 6;
  const auto& directory = (data[0] / 6) % 2 == 0 ? ac_directory : dc_directory;
  directory.reset({{"answers.txt", std::string(reinterpret_cast<const char*>(data) + 1, size - 1)}});
  if (!std::freopen("answers.txt", "r", stdin)) std::abort();
  run_solver({std::to_string(mode)});
  return 0;
}
