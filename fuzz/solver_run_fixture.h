// A private working directory holding a tiny solved problem, for the fuzz
// targets that run the whole solver in-process on one replaced input file (or
// on answers typed into a dialogue). The problem is one of the small problems
// of tests/support/small_problems.h: by default the rod electrode with a
// rounded tip above a resistive dielectric interface, in an a.c. field,
// axisymmetric, 20 nodes, so one solving run takes milliseconds. Its stored
// results ("norvex.q", "norvex.rsl") are computed once when the fixture is
// created.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "solver/run/run_sequence.h"
#include "tests/support/small_problems.h"

namespace fuzz_fixture {

namespace fs = std::filesystem;

// The problems are the tests' own small problems: a fault a fuzz target
// finds on them can be written down as a test on the same text.
using small_problems::smallest_dc_problem;
using small_problems::smallest_problem;
using small_problems::tiny_dc_problem;
using small_problems::tiny_problem;

inline constexpr const char* tiny_names = "b1s1 b1s2 b2s1 b2s2\n";

inline std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_all(const fs::path& p, std::string_view text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

using fuzz_support::split_parts;

class SolvedProblemDirectory {
 public:
  // tag tells the directories of several fixtures of one process apart.
  explicit SolvedProblemDirectory(const char* problem = tiny_problem, const std::string& tag = "ac")
      : problem_(problem),
        path_(fs::temp_directory_path() / ("ferrin_fuzz_" + tag + "_" + std::to_string(::getpid()))) {
    fs::remove_all(path_);
    fs::create_directories(path_);
    fs::current_path(path_);
    // The solver's console output would drown the fuzzer's report.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    write_all("norvex.in", problem_);
    write_all("fnam.in", tiny_names);
    if (run_solver({"-1"}) != 0) std::abort();  // the fixture itself must solve
    charges_ = read_all("norvex.q");
    results_ = read_all("norvex.rsl");
  }
  ~SolvedProblemDirectory() {
    std::error_code ec;
    fs::current_path(path_.parent_path(), ec);
    fs::remove_all(path_, ec);
  }
  SolvedProblemDirectory(const SolvedProblemDirectory&) = delete;
  SolvedProblemDirectory& operator=(const SolvedProblemDirectory&) = delete;

  // Empties the directory and puts back the problem, the names file and the
  // stored results, then the given files (name -> contents) over them.
  // Makes the directory the current one, too.
  void reset(const std::map<std::string, std::string>& replaced) const {
    fs::current_path(path_);
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(path_, ec)) fs::remove_all(entry.path(), ec);
    write_all("norvex.in", problem_);
    write_all("fnam.in", tiny_names);
    write_all("norvex.q", charges_);
    write_all("norvex.rsl", results_);
    for (const auto& [name, text] : replaced) write_all(name, text);
  }

 private:
  const char* problem_;
  fs::path path_;
  std::string charges_;
  std::string results_;
};

}  // namespace fuzz_fixture
