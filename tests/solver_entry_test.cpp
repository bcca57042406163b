// The solver's entry: the run-mode parameter and the preparation of the
// working directory, run on the real program in a scratch directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "solver/run/run_mode.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace test_support;

// Collects bare entry names without descending into subdirectories. Comparing the set catches a
// file created or deleted whatever the listing order, but not a changed content.
std::set<std::string> files_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

TEST(RunMode, ConvertsLikePercentF) {
  // Text with no leading number converts to 0, the same value as a typed "0", so "abc" selects the
  // driver mode below.
  EXPECT_EQ(parse_run_mode("abc"), 0.0f);
  EXPECT_EQ(parse_run_mode(""), 0.0f);
  EXPECT_EQ(parse_run_mode("-1"), -1.0f);
  EXPECT_EQ(parse_run_mode("2.5"), 2.5f);
  EXPECT_EQ(parse_run_mode("3xyz"), 3.0f);
}

TEST(RunMode, WithinTenThousandthOfAnOption) {
  // 1.00005 is 0.00005 away from 1 and matches; 1.001 is 0.001 away and does not.
  EXPECT_TRUE(run_mode_is(parse_run_mode("1.00005"), 1));
  EXPECT_FALSE(run_mode_is(parse_run_mode("1.001"), 1));
  EXPECT_TRUE(run_mode_is(parse_run_mode("6"), 6));
  EXPECT_FALSE(run_mode_is(0.0f, 1));
  EXPECT_TRUE(is_driver_mode(parse_run_mode("abc")));
  // The driver mode has no such tolerance: 0.00001 lies within a ten-thousandth of 0 and is still
  // refused.
  EXPECT_FALSE(is_driver_mode(parse_run_mode("0.00001")));
}

TEST(SolverEntry, MissingParameterTouchesNothing) {
  ScratchDir dir;
  // An earlier file is planted so that a run which clears the directory too early shows up as a
  // missing name.
  write_file(dir / "norvex.con", "old\n");
  const auto r = run_program(ferrinl_path(), {}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "\nError: No parameter for ferrin specified!\n");
  EXPECT_EQ(files_in(dir.path()), std::set<std::string>{"norvex.con"});
}

TEST(SolverEntry, HelpAndVersionTouchNoFile) {
  for (const std::string option : {"--help", "-h", "--version"}) {
    ScratchDir dir;
    write_file(dir / "norvex.con", "old\n");
    const auto r = run_program(ferrinl_path(), {option}, dir.path());
    EXPECT_EQ(r.status, 0) << option;
    // Only the leading text is matched, so a new version number does not break the test.
    EXPECT_NE(r.out.find(option == "--version" ? "ferrinl " : "Usage: ferrinl"), std::string::npos) << option;
    EXPECT_EQ(files_in(dir.path()), std::set<std::string>{"norvex.con"}) << option;
  }
}

TEST(SolverEntry, DriverModeWithoutProblemFileFails) {
  ScratchDir dir;
  write_file(dir / "norvex.con", "old\n");
  const auto r = run_program(ferrinl_path(), {"0"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "\nCan not open file norvex.in  !\n");
  // Checks existence alone, so the run may have rewritten the file.
  EXPECT_TRUE(fs::exists(dir / "norvex.con"));
}

}  // namespace
