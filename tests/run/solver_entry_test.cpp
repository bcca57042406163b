// The solver's entry: the run-mode parameter and the preparation of the
// working directory, run on the real program in a scratch directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "solver/run/run_mode.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace test_support;

TEST(RunMode, only_a_whole_number_is_a_run_mode) {
  EXPECT_EQ(parse_run_mode("-1"), -1.0);
  EXPECT_EQ(parse_run_mode("2.5"), 2.5);
  EXPECT_EQ(parse_run_mode("0"), 0.0);
  EXPECT_EQ(parse_run_mode("+3e0"), 3.0);
  // Mistyped words once ran as mode 0 and wiped the results.
  for (const char* word : {"abc", "", "run", "help", "-x", "3xyz", " 1", "nan", "inf", "0x1", "1e999"})
    EXPECT_FALSE(parse_run_mode(word).has_value()) << word;
}

TEST(RunMode, within_ten_thousandth_of_an_option) {
  EXPECT_TRUE(run_mode_is(*parse_run_mode("1.00005"), 1));
  EXPECT_FALSE(run_mode_is(*parse_run_mode("1.001"), 1));
  EXPECT_TRUE(run_mode_is(*parse_run_mode("6"), 6));
  EXPECT_FALSE(run_mode_is(0.0, 1));
  EXPECT_TRUE(is_driver_mode(*parse_run_mode("0.0")));
  EXPECT_FALSE(is_driver_mode(*parse_run_mode("0.00001")));
}

TEST(SolverEntry, missing_parameter_touches_nothing) {
  ScratchDir dir;
  write_file(dir / "norvex.con", "old\n");
  const auto r = run_program(ferrinl_path(), {}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "\nError: No parameter for ferrin specified!\n");
  EXPECT_EQ(files_in(dir.path()), std::set<std::string>{"norvex.con"});
}

TEST(SolverEntry, help_and_version_touch_no_file) {
  for (const std::string option : {"--help", "-h", "--version"}) {
    ScratchDir dir;
    write_file(dir / "norvex.con", "old\n");
    const auto r = run_program(ferrinl_path(), {option}, dir.path());
    EXPECT_EQ(r.status, 0) << option;
    EXPECT_NE(r.out.find(option == "--version" ? "ferrinl " : "Usage: ferrinl"), std::string::npos) << option;
    EXPECT_EQ(files_in(dir.path()), std::set<std::string>{"norvex.con"}) << option;
  }
}

TEST(SolverEntry, driver_mode_without_problem_file_fails) {
  ScratchDir dir;
  write_file(dir / "norvex.con", "old\n");
  const auto r = run_program(ferrinl_path(), {"0"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "\nCan not open file norvex.in  !\n");
  EXPECT_TRUE(fs::exists(dir / "norvex.con"));
}

// The run mode decides what a run does with the directory, the driver's
// files and the stored results.
struct ModeCase {
  const char* parameter;
  bool solved_first;        // a solving run has left its stored results
  const char* input;        // console answers
  int status;
  const char* stdout_has;   // "" for nothing in particular
  const char* stdout_lacks; // "" for nothing in particular
  bool stale_file_kept;     // an old "norvex.en" survives the run
  const char* stderr_has;   // "" for nothing in particular
};

TEST(SolverEntry, run_modes_on_the_sphere_example) {
  const ModeCase cases[] = {
      // A word is no run mode: refused with the usage, nothing touched.
      {"abc", true, "", 1, "", "", true, "Usage: ferrinl RUN_MODE"},
      // Exactly 0: the wipe, then the driver's files are required. The stale
      // exchange file stays: only a successful run replaces or removes it.
      {"0", false, "", 1, "", "", true, "Can not open file v_norvex.itr for reading !"},
      // Below 0: solves without touching anything else, no driver files.
      {"-1", false, "", 0, "", "Enter ( r,z )", true, ""},
      // Within 0.0001 of 1: the typed-in point dialogue.
      {"1.00005", true, "0 1.5\nn\n", 0, "Results of point   1", "", true, ""},
      // 0.001 away from 1: only the reports of the stored results.
      {"1.001", true, "0 1.5\nn\n", 0, "", "Enter ( r,z )", true, ""},
      // No option has the number 7.
      {"7", true, "", 0, "", "Enter ( r,z )", true, ""},
  };
  for (const ModeCase& c : cases) {
    ScratchDir dir;
    for (const char* name : {"norvex.in", "fnam.in"})
      fs::copy_file(source_dir() / "examples" / "sphere_plane" / name, dir / name);
    if (c.solved_first) {
      ASSERT_EQ(run_program(ferrinl_path(), {"-1"}, dir.path()).status, 0);
    }
    write_file(dir / "norvex.con", "contours of an earlier run\n");
    write_file(dir / "norvex.en", "stale\n");
    const std::string stored = c.solved_first ? read_file(dir / "norvex.rsl") : "";
    const auto r = run_program(ferrinl_path(), {c.parameter}, dir.path(), c.input);
    EXPECT_EQ(r.status, c.status) << c.parameter << r.err;
    if (*c.stdout_has) {
      EXPECT_NE(r.out.find(c.stdout_has), std::string::npos) << c.parameter;
    }
    if (*c.stdout_lacks) {
      EXPECT_EQ(r.out.find(c.stdout_lacks), std::string::npos) << c.parameter;
    }
    EXPECT_EQ(fs::exists(dir / "norvex.en"), c.stale_file_kept) << c.parameter;
    if (c.solved_first) {
      EXPECT_EQ(read_file(dir / "norvex.rsl"), stored) << c.parameter;
    }
    if (*c.stderr_has) {
      EXPECT_NE(r.err.find(c.stderr_has), std::string::npos) << r.err;
    }
    EXPECT_TRUE(fs::exists(dir / "norvex.in")) << c.parameter;
  }
}

// A mistyped mode or option in a directory with results and the user's own
// "norvex." files: refused, and every file is left exactly as it was.
TEST(SolverEntry, a_word_is_refused_and_touches_no_file) {
  ScratchDir dir;
  for (const char* name : {"norvex.in", "fnam.in"})
    fs::copy_file(source_dir() / "examples" / "sphere_plane" / name, dir / name);
  ASSERT_EQ(run_program(ferrinl_path(), {"-1"}, dir.path()).status, 0);
  write_file(dir / "norvex.notes", "my notes\n");
  write_file(dir / "norvex.in.bak", "old problem\n");
  std::map<std::string, std::string> before;
  for (const auto& e : fs::directory_iterator(dir.path())) before[e.path().filename().string()] = read_file(e.path());
  for (const std::string word : {"run", "help", "-x", "1x"}) {
    const auto r = run_program(ferrinl_path(), {word}, dir.path());
    EXPECT_EQ(r.status, 1) << word;
    EXPECT_NE(r.err.find("\"" + word + "\" is not a run mode"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Usage: ferrinl RUN_MODE"), std::string::npos) << word;
    std::map<std::string, std::string> after;
    for (const auto& e : fs::directory_iterator(dir.path())) after[e.path().filename().string()] = read_file(e.path());
    EXPECT_EQ(after, before) << word;
  }
}

}  // namespace
