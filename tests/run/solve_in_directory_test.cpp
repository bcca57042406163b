// The library's solving run writes what the command line writes, in the
// directory it is given, and refuses what the command line refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "solver/problem/parse_problem.h"
#include "solver/run/solve_in_directory.h"
#include "tests/support/test_support.h"

using namespace test_support;
namespace fs = std::filesystem;

namespace {

// Runs the same example inputs through the spawned program and through the library call, then
// compares the two directories as maps from file name to contents. A second test hands the library
// a broken problem text and checks the exception and what is left on disk. Output goes to scratch
// directories, so the examples are only read.
std::map<std::string, std::string> files_of(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.is_regular_file()) files[entry.path().filename().string()] = read_file(entry.path());
  return files;
}

TEST(SolveInDirectory, writes_the_files_of_the_command_line_byte_for_byte_without_changing_directory) {
  for (const char* example : {"sphere_plane", "post_insulator"}) {
    SCOPED_TRACE(example);
    const fs::path source = source_dir() / "examples" / example;
    ScratchDir by_command, by_library;
    fs::copy(source / "norvex.in", by_command / "norvex.in");
    fs::copy(source / "fnam.in", by_command / "fnam.in");
    const ProgramResult cli = run_program(ferrinl_path(), {"-1"}, by_command.path());
    ASSERT_EQ(cli.status, 0) << cli.err;

    const fs::path here = fs::current_path();
    const RunState run = solve_in_directory(read_file(source / "norvex.in"), read_file(source / "fnam.in"),
                                            by_library.path(), 2);
    EXPECT_EQ(fs::current_path(), here);
    // Adding the two magnitudes gives zero only if both components vanish at that node.
    EXPECT_GT(complex_abs(run.node_er1[std::size_t(run.max_stress_node)]) + complex_abs(run.node_ez1[std::size_t(run.max_stress_node)]), 0.0);
    EXPECT_TRUE(run.node_results_evaluated);

    // Inputs copied into by_command count too if still present, so the library, given only texts,
    // must leave those files as well.
    const auto expected = files_of(by_command.path());
    const auto got = files_of(by_library.path());
    ASSERT_GE(expected.size(), 8u);
    // One-way check: a file found only in by_library goes unnoticed.
    for (const auto& [name, text] : expected) {
      ASSERT_TRUE(got.count(name)) << name;
      EXPECT_EQ(got.at(name), text) << name;
    }
  }
}

TEST(SolveInDirectory, refuses_a_faulty_problem_with_the_located_message) {
  ScratchDir dir;
  // The segment count of the only boundary is missing.
  try {
    solve_in_directory("0 1 0 0.0\n1\n1 1\n", "a b\n", dir.path(), 1);
    // Reached only when nothing was thrown; another exception type passes the handler and fails
    // the test.
    FAIL() << "accepted";
  } catch (const ProblemError& e) {
    EXPECT_NE(std::string(e.what()).find("Error in norvex.in, line 3"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(fs::exists(dir / "norvex.out"));  // the echo up to the fault, as on the command line
}

}  // namespace
