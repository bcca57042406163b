// The error estimate "--estimate-error": solved as given and with every
// segment's element count doubled in a private directory; the user's
// directory gets only the summary and the estimate. On the sphere above the
// plane the Richardson estimate brackets the true error of the highest
// stress; on the post insulator the two meshes agree within 1 %.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/file_changes.h"
#include "tests/support/small_problems.h"
#include "tests/support/test_support.h"

using namespace test_support;
namespace fs = std::filesystem;

namespace {

// "3.53126 V/m" / "-150.371 fC" -> the value in the base unit.
double quantity(const std::string& number, const std::string& unit) {
  // Keys are matched by case, so 'm' is 1e-3 and 'M' is 1e6. A prefix that is not listed makes
  // at() throw, which fails the test instead of returning a wrongly scaled value.
  static const std::map<char, double> prefix = {{'f', 1e-15}, {'p', 1e-12}, {'n', 1e-9}, {'u', 1e-6},
                                                {'m', 1e-3},  {'k', 1e3},   {'M', 1e6}};
  const double v = std::stod(number);
  // The bare units must be tested first, because their first letter is not in the table. Otherwise
  // that letter is the prefix: "-150.371 fC" gives -150.371 * 1e-15 = -1.50371e-13 C.
  return unit == "V/m" || unit == "C" || unit == "C/m" ? v : v * prefix.at(unit[0]);
}

// All three values are in base units, and error keeps its sign.
struct EstimateRow {
  double given = 0, doubled = 0, error = 0;
};

// The "highest stress" row of boundary b (1-based) of the estimate.
EstimateRow stress_row(const std::string& text, int b) {
  // Searching starts at the estimate's heading, so a similar row in the summary before it cannot
  // match. If the heading is absent, find() gives npos and substr() throws.
  std::istringstream in(text.substr(text.find("Error estimate")));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string boundary, w1, w2, g, gu, d, du, change, percent_sign, e, eu;
    if (!(words >> boundary >> w1 >> w2) || boundary != std::to_string(b) || w1 != "highest") continue;
    // The change and its percent sign are read only to reach the error behind them.
    words >> g >> gu >> d >> du >> change >> percent_sign >> e >> eu;
    return {quantity(g, gu), quantity(d, du), quantity(e, eu)};
  }
  // ADD_FAILURE does not stop the test, so the caller carries on with a row of zeros.
  ADD_FAILURE() << "no stress row of boundary " << b;
  return {};
}

// Bare names of the direct entries, not recursive; the set makes comparisons independent of
// directory order.
std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}


TEST(ErrorEstimate, brackets_the_true_error_of_the_sphere_at_30_elements_and_leaves_only_the_summary) {
  ScratchDir dir;
  write_file(dir / "norvex.in", small_problems::sphere_above_plane(30));
  write_file(dir / "fnam.in", "sphere unused\n");
  const ProgramResult r = run_program(ferrinl_path(), {"--estimate-error"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  // The comparison is exact, so any leftover working file or result table fails here.
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"norvex.in", "fnam.in", "norvex.sum"}));
  const std::string sum = read_file(dir / "norvex.sum");
  EXPECT_NE(sum.find("Summary of the solution"), std::string::npos) << "the given mesh's summary comes first";
  EXPECT_NE(sum.find("second-order convergence"), std::string::npos);
  EXPECT_NE(r.out.find(sum), std::string::npos) << "the console shows the summary and the estimate";
  const EstimateRow row = stress_row(sum, 1);
  // Reference minus given mesh, with its sign, so that it can be compared with the signed
  // estimate.
  const double true_error = small_problems::sphere_above_plane_lowest_stress() - row.given;
  ASSERT_NE(true_error, 0.0);
  // Dividing by the signed error also checks the direction: for a true error of 30 V/m the
  // estimate must lie between 10 and 90 V/m, and one of the opposite sign gives a negative ratio
  // and fails here.
  EXPECT_GT(row.error / true_error, 1.0 / 3.0) << row.error << " against " << true_error;
  EXPECT_LT(row.error / true_error, 3.0) << row.error << " against " << true_error;
}

TEST(ErrorEstimate, says_whether_the_two_meshes_agree_within_one_per_cent) {
  struct Case {
    const char* name;
    std::string problem, names;
    const char* verdict;
  };
  const std::string post = read_file(source_dir() / "examples" / "post_insulator" / "norvex.in");
  // The rod has one element on its arc and two on its straight part, too coarse for doubling to
  // leave the results within 1 %.
  const std::vector<Case> cases = {
      {"post insulator", post, read_file(source_dir() / "examples" / "post_insulator" / "fnam.in"),
       "The two meshes agree within 1 %"},
      {"rod of three elements", "0 1 0 0.0\n1\n1\n0 2 100.0\n4 1 0.0 0.11 0.01 0.01 -90.0 0.0\n2 2 0.01 0.11 0.6\n",
       "rod unused\n", "The two meshes DISAGREE by more than 1 %"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    write_file(dir / "norvex.in", c.problem);
    write_file(dir / "fnam.in", c.names);
    const ProgramResult r = run_program(ferrinl_path(), {"--estimate-error"}, dir.path());
    // Disagreement is a finding, not a failure: both verdicts end with status 0.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(read_file(dir / "norvex.sum").find(c.verdict), std::string::npos) << read_file(dir / "norvex.sum");
  }
}

TEST(ErrorEstimate, a_problem_that_cannot_be_solved_is_reported_and_nothing_is_written) {
  struct Case {
    const char* name;
    std::string problem;
    // When false, fnam.in is not written, which is the fault under test in that case.
    bool names_file;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"no names file", small_problems::sphere_above_plane(8), false,
       "Can not open file fnam.in for reading !"},
      {"stored results asked", file_changes::with_value(small_problems::sphere_above_plane(8), 2, "1"), true,
       "it asks for the stored results of an earlier run"},
      {"bad problem file", file_changes::with_value(small_problems::sphere_above_plane(8), 10, "x"), true, "norvex.in"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    write_file(dir / "norvex.in", c.problem);
    if (c.names_file) write_file(dir / "fnam.in", "s s\n");
    const ProgramResult r = run_program(ferrinl_path(), {"--estimate-error"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // The scratch directory is new for each case, so a summary found here could only come from
    // this failed run.
    EXPECT_FALSE(fs::exists(dir / "norvex.sum"));
  }
}

}  // namespace
