// Run mode 1: the dialogue for typed-in points, driven through standard
// input, on the stored results of a two-boundary problem. Points typed at
// collocation nodes return the stored node values, so every number of the
// dialogue is known.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/report_fixtures.h"
#include "tests/support/test_support.h"

namespace {

using namespace test_support;
using report_fixtures::layout_difference;

void write_stored_problem(const ScratchDir& dir) {
  write_file(dir / "norvex.in", report_fixtures::problem_text(0));
  write_file(dir / "norvex.q", report_fixtures::charges_text());
  write_file(dir / "norvex.rsl", report_fixtures::results_text(0));
  write_file(dir / "fnam.in", "e1 e2 d1 d2\n");
}

// The console from the first question on (earlier stages may print too).
std::string dialogue_of(const std::string& out) {
  const auto from = out.find("\n  ? Enter ( r,z ) of point");
  return from == std::string::npos ? "" : out.substr(from);
}

const std::string prompt_1 = "\n  ? Enter ( r,z ) of point   1  =  ";
const std::string prompt_2 = "\n  ? Enter ( r,z ) of point   2  =  ";
const std::string another = "\n? Calculate for another point (y/n) =  ";
// Node 4 of the interface: both sides, six decimals.
const std::string interface_point =
    "\nResults of point   1 : \tr  =    1.50000\t  z  =    0.50000\n"
    "The specified point lies on dielectric-dielectric boundary -- \n"
    "Pot =   7.500000  Er(1)  =   -7.625000  Ez(1)  =   7.750000\n"
    " Value of resultant stress(1) = 10.872126 \n"
    "Er(2) =  -8.125000  Ez(2) =   8.250000 \n"
    " Value of resultant stress(2) = 11.579211 \n";
// Node 1 of the electrode: five decimals.
const std::string electrode_point =
    "\nResults of point   2 : \tr  =    0.50000\t  z  =    0.50000\n"
    "Pot =   -3.00000  Er =    3.12500  Ez =   -3.25000\n"
    " Value of resultant stress = 4.508672 \n";

TEST(TypedInPoints, dialogue_answers_points_at_nodes_and_records_them) {
  ScratchDir dir;
  write_stored_problem(dir);
  // "Yes" continues like "y": only the first character counts.
  const auto r = run_program(ferrinl_path(), {"1"}, dir.path(), "1.5 0.5\nYes\n0.5 0.5\nn\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(layout_difference(dialogue_of(r.out),
                              prompt_1 + interface_point + another + prompt_2 + electrode_point + another),
            "")
      << r.out;
  const std::string report = read_file(dir / "norvex.out");
  const std::string record =
      "\n\n**\t Results at specified points --   \t**\n\n" + interface_point + electrode_point;
  ASSERT_GE(report.size(), record.size());
  EXPECT_EQ(layout_difference(report.substr(report.size() - record.size()), record), "") << report;
}

// The dialogue ends cleanly wherever the input ends, and input that is not
// two numbers is asked for again under the same point number.
TEST(TypedInPoints, end_of_input_and_bad_input_end_or_repeat_the_question) {
  const std::string retry = "\n  Please type two numbers, r and z.\n";
  struct Case {
    const char* name;
    const char* input;
    std::string dialogue;
  };
  for (const Case& c : {Case{"no input", "", prompt_1},
                        Case{"ends after the answer", "1.5 0.5\ny\n", prompt_1 + interface_point + another + prompt_2},
                        Case{"ends before the answer", "1.5 0.5\n", prompt_1 + interface_point + another},
                        Case{"one number, then the end", "1.5", prompt_1},
                        Case{"a word instead of numbers", "abc\n1.5 0.5\nn\n",
                             prompt_1 + retry + prompt_1 + interface_point + another},
                        Case{"not a finite point", "nan 1\n1.5 0.5\nn\n",
                             prompt_1 + retry + prompt_1 + interface_point + another},
                        Case{"one number and a word", "1.5 x\n1.5 0.5\nno\n",
                             prompt_1 + retry + prompt_1 + interface_point + another}}) {
    ScratchDir dir;
    write_stored_problem(dir);
    const auto r = run_program(ferrinl_path(), {"1"}, dir.path(), c.input);
    EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
    EXPECT_EQ(layout_difference(dialogue_of(r.out), c.dialogue), "") << c.name << ":\n" << r.out;
  }
}

// A stored-results run without its results file, or without the names of
// the tables, ends with a message naming the file and status 1; what was
// written before stays.
TEST(StoredResultsRun, missing_files_end_the_run_naming_them) {
  struct Case {
    const char* removed;
    const char* message;
    bool reports_written;
  };
  // These hand-made results carry no fingerprint: a run on them warns first.
  const std::string no_fingerprint =
      "\nWarning: the stored results norvex.q and norvex.rsl carry no fingerprint of the problem they were "
      "computed for (norvex.fpr; results of an earlier version): nothing shows whether norvex.in has changed "
      "since. Solve again (ferrinl -1) to be sure.\n";
  const std::string fnam_missing = no_fingerprint + "Can not open file fnam.in for reading !\n";
  for (const Case& c : {Case{"norvex.rsl", "Can not open file norvex.rsl for reading !\n", false},
                        Case{"fnam.in", fnam_missing.c_str(), true}}) {
    ScratchDir dir;
    write_stored_problem(dir);
    std::filesystem::remove(dir / c.removed);
    const auto r = run_program(ferrinl_path(), {"7"}, dir.path());
    EXPECT_EQ(r.status, 1) << c.removed;
    EXPECT_EQ(r.err, c.message);
    const std::string report = read_file(dir / "norvex.out");
    EXPECT_EQ(report.find("**  Maximum stress in the system occurs at :") != std::string::npos, c.reports_written)
        << c.removed;
    EXPECT_FALSE(std::filesystem::exists(dir / "e1")) << c.removed;
  }
}

// A complex field type lists both parts of every value; on the interface
// both sides with their peak stresses.
TEST(TypedInPoints, complex_field_dialogue_lists_phasors) {
  ScratchDir dir;
  write_file(dir / "norvex.in", report_fixtures::problem_text(1));
  write_file(dir / "norvex.q", report_fixtures::charges_text());
  write_file(dir / "norvex.rsl", report_fixtures::results_text(1));
  write_file(dir / "fnam.in", "e1 e2 d1 d2\n");
  const auto r = run_program(ferrinl_path(), {"1"}, dir.path(), "1.5 0.5\ny\n0.5 0.5\nn\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string interface_phasors =
      "\nResults of point   1 : \tr  =    1.50000\t  z  =    0.50000\n"
      "The specified point lies on dielectric-dielectric boundary -- \n"
      "     Potential\t\t \tEr(1) \t\t\t  Ez(1) \n"
      "7.500000\t-2.000000\t-7.625000\t-1.750000\t7.750000\t-1.500000\t\n"
      " Peak value of resultant stress = 10.873329 \n"
      "     Er(2)  \t \t     Ez(2)  \n"
      "-8.125000\t-0.750000\t8.250000\t-0.500000\t\n"
      " Peak value of resultant stress(2) = 11.580466 \n\n";
  const std::string electrode_phasors =
      "\nResults of point   2 : \tr  =    0.50000\t  z  =    0.50000\n"
      "     Potential\t\t \tEr \t\t\t  Ez \n"
      "-3.000000\t-0.500000\t3.125000\t-0.250000\t-3.250000\t0.000000\t\n"
      " Peak value of resultant stress = 4.512006 \n";
  EXPECT_EQ(layout_difference(dialogue_of(r.out),
                              prompt_1 + interface_phasors + another + prompt_2 + electrode_phasors + another),
            "")
      << r.out;
}

}  // namespace
