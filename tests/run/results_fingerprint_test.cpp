// Stored results belong to one problem: a run on them after norvex.in has
// changed is refused before it writes anything; changes that leave the
// values alone, and results without a fingerprint, are not refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/support/small_problems.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace test_support;

// The problem solved in every Solved directory. The edited texts below vary its values: 100 V, 60
// elements, centre height 2.0, radius 1.0.
const std::string sphere = small_problems::sphere_above_plane(60);
// Compared with the solver's whole error output, so newlines count and no other message may
// appear; the field map's error output need only contain it.
const std::string refusal = "\nnorvex.in has changed since the results were computed: solve again (ferrinl -1)\n";

// Maps each file name to its content, so two snapshots differ if a file was added, removed or
// rewritten. Every entry is read as a file, so the directory must hold no subdirectories.
std::map<std::string, std::string> contents(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) files[e.path().filename().string()] = read_file(e.path());
  return files;
}

// A fresh directory with the sphere already solved in it. The checks are EXPECT because
// googletest's ASSERT macros return from the function and cannot be used in a constructor; after a
// failed solve the test body therefore still runs.
struct Solved {
  ScratchDir dir;
  Solved() {
    write_file(dir / "norvex.in", sphere);
    write_file(dir / "fnam.in", "b1s1 b1s2\n");
    const ProgramResult r = run_program(ferrinl_path(), {"-1"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir / "norvex.fpr"));
  }
};

// Each case edits norvex.in after the solve and then asks for a run on the stored results, either
// by the run mode (1 or 4) or by the third number of the first line, set to 1. That flag does not
// count as a change, so the last two cases also alter the shape: one radius from 1.0 to 1.2, or
// the centre height from 2.0 to 2.5.
TEST(ResultsFingerprint, a_changed_problem_is_refused_until_solved_again) {
  const struct {
    const char* name;
    std::string edited;
    std::vector<std::string> run;  // the run on stored results
    // Standard input of the run; for mode 1 a point and then n, which ends the dialogue.
    const char* answers;
  } cases[] = {
      {"potential 100 -> 200 V, mode 1", "0 1 0 0.0\n1\n1\n0 1 200.0\n4 60 0.0 2.0 1.0 1.0 -90.0 90.0\n", {"1"},
       "0 1.5\nn\n"},
      {"60 -> 30 elements, mode 4", small_problems::sphere_above_plane(30), {"4"}, "1\n2\n"},
      {"stored-results flag in the file, mode -1", "0 1 1 0.0\n1\n1\n0 1 100.0\n4 60 0.0 2.0 1.2 1.0 -90.0 90.0\n",
       {"-1"}, ""},
      {"stored-results flag in the file, mode 0", "0 1 1 0.0\n1\n1\n0 1 100.0\n4 60 0.0 2.5 1.0 1.0 -90.0 90.0\n",
       {"0"}, ""},
  };
  for (const auto& c : cases) {
    Solved solved;
    write_file(solved.dir / "norvex.in", c.edited);
    // Taken after the edit, so the edited norvex.in is part of the expected state and only the
    // refused run can cause a difference.
    const auto before = contents(solved.dir.path());
    const ProgramResult r = run_program(ferrinl_path(), c.run, solved.dir.path(), c.answers);
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.err, refusal) << c.name;
    EXPECT_EQ(contents(solved.dir.path()), before) << c.name << ": nothing may be written or deleted";
    // Only the first case goes on, since the last check looks for the point results that mode 1
    // prints.
    if (c.run[0] != "1") continue;
    // Solved again, the stored results are this problem's.
    write_file(solved.dir / "norvex.in", c.edited);
    ASSERT_EQ(run_program(ferrinl_path(), {"-1"}, solved.dir.path()).status, 0);
    const ProgramResult again = run_program(ferrinl_path(), c.run, solved.dir.path(), c.answers);
    EXPECT_EQ(again.status, 0) << c.name << again.err;
    EXPECT_EQ(again.err, "") << c.name;
    EXPECT_NE(again.out.find("Results of point   1"), std::string::npos) << c.name;
  }
}

// Notes after the last boundary, line ends, spacing, the spelling of a number
// and the stored-results flag do not change the problem.
TEST(ResultsFingerprint, the_same_values_written_otherwise_are_the_same_problem) {
  // In the third text "1 1" on one line stands for two lines and 1e2 for 100.0; the fourth sets
  // only the flag.
  for (const std::string& edited :
       {sphere + "notes: the sphere of the example\n", std::string("0 1 0 0.0\r\n1\r\n1\r\n0 1 100.0\r\n4 60 0.0 2.0 1.0 1.0 -90.0 90.0\r\n"),
        std::string("0 1 0 0\n1 1\n  0 1 1e2\n4 60 0 2 1 1 -90 90.000\n"),
        std::string("0 1 1 0.0\n1\n1\n0 1 100.0\n4 60 0.0 2.0 1.0 1.0 -90.0 90.0\n")}) {
    Solved solved;
    write_file(solved.dir / "norvex.in", edited);
    const ProgramResult r = run_program(ferrinl_path(), {"1"}, solved.dir.path(), "0 1.5\nn\n");
    EXPECT_EQ(r.status, 0) << edited << r.err;
    // Empty error output also rules out the warning about a missing fingerprint, so one was found
    // and it matched.
    EXPECT_EQ(r.err, "") << edited;
  }
}

// Results of an earlier version carry no fingerprint: a warning, not a refusal.
TEST(ResultsFingerprint, results_without_a_fingerprint_are_used_with_a_warning) {
  Solved solved;
  fs::remove(solved.dir / "norvex.fpr");
  const ProgramResult r = run_program(ferrinl_path(), {"1"}, solved.dir.path(), "0 1.5\nn\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("Warning: the stored results norvex.q and norvex.rsl carry no fingerprint"), std::string::npos)
      << r.err;
  EXPECT_NE(r.out.find("Results of point   1"), std::string::npos);
}

TEST(ResultsFingerprint, the_field_map_refuses_results_of_another_problem) {
  Solved solved;
  write_file(solved.dir / "norvex.in", "0 1 0 0.0\n1\n1\n0 1 200.0\n4 60 0.0 2.0 1.0 1.0 -90.0 90.0\n");
  // The field map is a separate program that is given the directory as an argument, so the refusal
  // is tested for it too.
  const ProgramResult r =
      run_program(FERRIN_FIELDMAP_PATH, {solved.dir.path().string(), "--grid", "2", "2"}, solved.dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(refusal), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(solved.dir / "norvex.map"));
}

}  // namespace
