// The stored results are one unit: a solve of B over the results of A that
// is killed or runs out of disk at any moment leaves A's complete set or
// B's complete set, and a run on them either gives B's values or refuses
// with "solve again", never A's values for B's problem or a mixture. Runs
// on stored results that write norvex.rsl again keep the set whole.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/support/small_problems.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace test_support;

// A sphere of radius 1 m, centre 2 m above the plane: A at 100 V, B at
// 250 V, so every potential of B is 2.5 times A's.
std::string sphere_at(double volts, int elements) {
  return "0 1 0 0.0\n1\n1\n0 1 " + std::to_string(volts) + "\n4 " + std::to_string(elements) +
         " 0.0 2.0 1.0 1.0 -90.0 90.0\n";
}

constexpr const char* names = "b1s1 b1s2\n";
// A free point below the sphere, as a user asks for it in mode 1.
constexpr const char* point_answers = "0 0.5\nn\n";
constexpr const char* solve_again = "solve again (ferrinl -1)";

// The potential that mode 1 prints for the point, or "" when there is none.
std::string potential_line(const std::string& out) {
  const std::size_t at = out.find("Pot = ");
  return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
}

struct Values {
  std::string a, b;  // mode 1's line of the point for A and for B
};

Values reference_values(int elements) {
  Values v;
  for (const double volts : {100.0, 250.0}) {
    ScratchDir dir;
    write_file(dir / "norvex.in", sphere_at(volts, elements));
    write_file(dir / "fnam.in", names);
    EXPECT_EQ(run_program(ferrinl_path(), {"-1"}, dir.path()).status, 0);
    const ProgramResult r = run_program(ferrinl_path(), {"1"}, dir.path(), point_answers);
    EXPECT_EQ(r.status, 0) << r.err;
    (volts == 100.0 ? v.a : v.b) = potential_line(r.out);
  }
  EXPECT_NE(v.a, "");
  EXPECT_NE(v.a, v.b);
  return v;
}

// A directory holding A's complete results and B's problem, ready for the
// solve of B that a test interrupts.
void solved_a_then_edited_to_b(const fs::path& dir, int elements) {
  write_file(dir / "norvex.in", sphere_at(100.0, elements));
  write_file(dir / "fnam.in", names);
  ASSERT_EQ(run_program(ferrinl_path(), {"-1"}, dir).status, 0);
  write_file(dir / "norvex.in", sphere_at(250.0, elements));
}

enum class Outcome { refused, values_given };

// A run on stored results gives the values of `expected` or refuses with
// "solve again"; anything else fails the test.
Outcome run_on_stored_results(const fs::path& dir, const std::string& expected, const std::string& what) {
  const ProgramResult r = run_program(ferrinl_path(), {"1"}, dir, point_answers);
  if (r.status == 0) {
    EXPECT_EQ(potential_line(r.out), expected) << what << ": mode 1 used results of another problem\n" << r.err;
    EXPECT_EQ(r.err, "") << what;
    return Outcome::values_given;
  }
  EXPECT_EQ(r.status, 1) << what;
  EXPECT_NE(r.err.find(solve_again), std::string::npos) << what << ": " << r.err;
  EXPECT_EQ(potential_line(r.out), "") << what;
  return Outcome::refused;
}

// The runs on stored results after an interrupted solve of B: each refuses
// with "solve again" or gives B's values, also after norvex.in has been
// changed back to A (whose fingerprint a mixture of A's and B's files must
// not pass for). Then a new solve of B succeeds and gives B's values, and
// leaves no temporary file behind.
Outcome check_following_runs(const fs::path& dir, const Values& values, int elements, const std::string& what) {
  const Outcome outcome = run_on_stored_results(dir, values.b, what);
  write_file(dir / "norvex.in", sphere_at(100.0, elements));
  const Outcome back_to_a = run_on_stored_results(dir, values.a, what + ", norvex.in back to A");
  // A's values after A's problem written back: nothing of B had replaced them.
  if (back_to_a == Outcome::values_given) {
    EXPECT_EQ(outcome, Outcome::refused) << what;
  }
  write_file(dir / "norvex.in", sphere_at(250.0, elements));
  const ProgramResult again = run_program(ferrinl_path(), {"-1"}, dir);
  EXPECT_EQ(again.status, 0) << what << ": " << again.err;
  const ProgramResult after = run_program(ferrinl_path(), {"1"}, dir, point_answers);
  EXPECT_EQ(after.status, 0) << what << after.err;
  EXPECT_EQ(potential_line(after.out), values.b) << what;
  for (const std::string& name : files_in(dir))
    EXPECT_EQ(name.find(".ferrin-"), std::string::npos) << what << ": " << name << " left";
  return outcome;
}

// Every file a solve writes, in the order it puts them in place: the test
// hook stops the solve right before and right after each of them.
TEST(ResultSetWhole, a_solve_killed_at_every_file_boundary_leaves_one_complete_set) {
  constexpr int elements = 60;
  const Values values = reference_values(elements);
  std::set<std::string> outputs;
  {
    ScratchDir dir;
    solved_a_then_edited_to_b(dir.path(), elements);
    for (const std::string& name : files_in(dir.path()))
      if (name != "norvex.in" && name != "fnam.in") outputs.insert(name);
  }
  ASSERT_TRUE(outputs.count("norvex.q") && outputs.count("norvex.rsl") && outputs.count("norvex.fpr"));
  std::set<Outcome> seen;
  for (const std::string& name : outputs)
    for (const char* when : {"before", "after"}) {
      const std::string what = std::string(when) + ":" + name;
      ScratchDir dir;
      solved_a_then_edited_to_b(dir.path(), elements);
      RunOptions options;
      options.environment = {"FERRIN_TEST_KILL_AT=" + what};
      const ProgramResult killed = run_program(ferrinl_path(), {"-1"}, dir.path(), "", options);
      EXPECT_EQ(killed.status, 128 + 9) << what << ": the hook did not stop the solve\n" << killed.err;
      seen.insert(check_following_runs(dir.path(), values, elements, what));
    }
  // The kills fall before the results are complete and after.
  EXPECT_EQ(seen.size(), 2u);
}

TEST(ResultSetWhole, a_solve_killed_at_random_moments_leaves_one_complete_set) {
  // Enough elements for a solve of a good fraction of a second.
  constexpr int elements = 400;
  const Values values = reference_values(elements);
  double seconds = 0.0;
  {
    ScratchDir dir;
    solved_a_then_edited_to_b(dir.path(), elements);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(run_program(ferrinl_path(), {"-1"}, dir.path()).status, 0);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  std::mt19937 random(20270101);
  std::uniform_real_distribution<double> moment(0.0, 1.1 * seconds);
  int killed = 0;
  for (int k = 0; k < 20; ++k) {
    ScratchDir dir;
    solved_a_then_edited_to_b(dir.path(), elements);
    RunOptions options;
    options.kill_after_seconds = moment(random);
    const ProgramResult r = run_program(ferrinl_path(), {"-1"}, dir.path(), "", options);
    killed += r.status == 128 + 9;
    check_following_runs(dir.path(), values, elements, "killed after " + std::to_string(options.kill_after_seconds) + " s");
  }
  EXPECT_GT(killed, 0);
}

// A full disk at every size that cuts a file of the solve: the write error
// is named and the run ends with 1, and what it leaves is one complete set.
TEST(ResultSetWhole, a_solve_on_a_full_disk_leaves_one_complete_set) {
  constexpr int elements = 60;
  const Values values = reference_values(elements);
  std::set<long long> limits = {1, 1024, 4096};
  {
    ScratchDir dir;
    solved_a_then_edited_to_b(dir.path(), elements);
    ASSERT_EQ(run_program(ferrinl_path(), {"-1"}, dir.path()).status, 0);
    for (const auto& e : fs::directory_iterator(dir.path())) {
      const long long size = static_cast<long long>(fs::file_size(e.path()));
      limits.insert({size - 1, size, size / 2});
    }
  }
  int failed = 0;
  for (const long long limit : limits) {
    if (limit < 1) continue;
    const std::string what = "file-size limit of " + std::to_string(limit) + " bytes";
    ScratchDir dir;
    solved_a_then_edited_to_b(dir.path(), elements);
    RunOptions options;
    options.file_size_limit = limit;
    const ProgramResult r = run_program(ferrinl_path(), {"-1"}, dir.path(), "", options);
    if (r.status != 0) {
      ++failed;
      EXPECT_EQ(r.status, 1) << what;
      EXPECT_NE(r.err.find("File too large"), std::string::npos) << what << ": " << r.err;
    }
    check_following_runs(dir.path(), values, elements, what);
  }
  EXPECT_GT(failed, 2);
}

// Runs on stored results write norvex.rsl again; killed there or on a full
// disk they leave the set whole, and it stays A's.
TEST(ResultSetWhole, runs_on_stored_results_keep_the_set_whole) {
  constexpr int elements = 60;
  const Values values = reference_values(elements);
  const std::vector<RunOptions> interruptions = {
      RunOptions{{"FERRIN_TEST_KILL_AT=before:norvex.rsl"}, -1, -1.0},
      RunOptions{{"FERRIN_TEST_KILL_AT=after:norvex.rsl"}, -1, -1.0},
      RunOptions{{}, 4096, -1.0},
      RunOptions{{}, -1, -1.0},
  };
  for (const RunOptions& options : interruptions) {
    ScratchDir dir;
    write_file(dir / "norvex.in", sphere_at(100.0, elements));
    write_file(dir / "fnam.in", names);
    ASSERT_EQ(run_program(ferrinl_path(), {"-1"}, dir.path()).status, 0);
    run_program(ferrinl_path(), {"7"}, dir.path(), "", options);
    const ProgramResult r = run_program(ferrinl_path(), {"1"}, dir.path(), point_answers);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(potential_line(r.out), values.a);
  }
}

// What the record refuses, each with the advice; results of an earlier
// version (a record without its files, or none) are used with a warning.
TEST(ResultSetWhole, the_record_refuses_what_does_not_belong_together) {
  constexpr int elements = 60;
  const std::string fingerprint_line = [&] {
    ScratchDir dir;
    write_file(dir / "norvex.in", sphere_at(100.0, elements));
    write_file(dir / "fnam.in", names);
    EXPECT_EQ(run_program(ferrinl_path(), {"-1"}, dir.path()).status, 0);
    return read_lines(dir / "norvex.fpr").at(0) + "\n";
  }();
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> change;
    const char* message;  // on the error stream; a refusal unless it is a warning
    bool refused;
  };
  const std::vector<Case> cases = {
      {"results marked incomplete",
       [](const fs::path& dir) {
         write_file(dir / "norvex.fpr", "ferrinl stored results incomplete: a solve began replacing norvex.q and "
                                        "norvex.rsl and has not completed; solve again (ferrinl -1)\n");
       },
       "are incomplete: a solve began replacing them and did not complete", true},
      {"charges of another solve of the same problem",
       [](const fs::path& dir) {
         std::string q = read_file(dir / "norvex.q");
         q[q.find('.') + 3] = q[q.find('.') + 3] == '1' ? '2' : '1';
         write_file(dir / "norvex.q", q);
       },
       "norvex.q is not the file recorded with the stored results in norvex.fpr", true},
      {"node results with a line more",
       [](const fs::path& dir) { write_file(dir / "norvex.rsl", read_file(dir / "norvex.rsl") + "0 0\n"); },
       "norvex.rsl is not the file recorded with the stored results", true},
      {"a record without the node results",
       [&](const fs::path& dir) {
         write_file(dir / "norvex.fpr", fingerprint_line + read_lines(dir / "norvex.fpr").at(1) + "\n");
       },
       "norvex.rsl is not among the stored results recorded in norvex.fpr", true},
      {"a damaged record",
       [](const fs::path& dir) { write_file(dir / "norvex.fpr", "ferrinl fingerprint of the values\n"); },
       "norvex.fpr, the record of the stored results, is damaged", true},
      {"a record of an earlier version (the fingerprint alone)",
       [&](const fs::path& dir) { write_file(dir / "norvex.fpr", fingerprint_line); },
       "Warning: norvex.fpr, the fingerprint of the stored results, lists none of their files", false},
      {"no record (an earlier version)", [](const fs::path& dir) { fs::remove(dir / "norvex.fpr"); },
       "Warning: the stored results norvex.q and norvex.rsl carry no fingerprint", false},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    write_file(dir / "norvex.in", sphere_at(100.0, elements));
    write_file(dir / "fnam.in", names);
    ASSERT_EQ(run_program(ferrinl_path(), {"-1"}, dir.path()).status, 0);
    c.change(dir.path());
    const std::set<std::string> before = files_in(dir.path());
    const std::string out_before = read_file(dir / "norvex.out");
    const ProgramResult r = run_program(ferrinl_path(), {"1"}, dir.path(), point_answers);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
    if (c.refused) {
      EXPECT_EQ(r.status, 1) << c.name;
      EXPECT_NE(r.err.find(solve_again), std::string::npos) << c.name;
      EXPECT_EQ(files_in(dir.path()), before) << c.name;
      EXPECT_EQ(read_file(dir / "norvex.out"), out_before) << c.name << ": refused before anything is written";
      // The field map refuses it alike.
      const ProgramResult map =
          run_program(FERRIN_FIELDMAP_PATH, {dir.path().string(), "--grid", "2", "2"}, dir.path());
      EXPECT_EQ(map.status, 1) << c.name;
      EXPECT_NE(map.err.find(solve_again), std::string::npos) << c.name << ": " << map.err;
    } else {
      EXPECT_EQ(r.status, 0) << c.name << r.err;
      EXPECT_NE(potential_line(r.out), "") << c.name;
    }
  }
}

}  // namespace
