// The collocation-point reports of a stored-results run: "norvex.rsl" read
// back and rewritten, the node listings, the highest stresses per boundary,
// the maximum stress of the system and "norvex.en", from made-up node results
// of a two-boundary problem (an electrode and a dielectric interface).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "solver/run/read_stored_results.h"
#include "solver/run/report_collocation_results.h"
#include "solver/base/run_error.h"
#include "tests/support/file_changes.h"
#include "tests/support/report_fixtures.h"
#include "tests/support/test_support.h"

namespace {

using namespace test_support;
using report_fixtures::layout_difference;
using report_fixtures::make_run;
using report_fixtures::results_text;

// Runs the stage on the stored results in the current directory and returns
// what it appended to "norvex.out".
std::string report_stored(RunState& run) {
  run.model.use_stored_results = 1;
  // Append mode keeps whatever "norvex.out" already holds, and the value returned below is the
  // whole file. It therefore equals this stage's output only where the directory starts without a
  // report, which is why the tests give each run a fresh ScratchDir.
  run.report = open_for_writing(report_file_name, "a");
  read_stored_node_results(run);
  report_collocation_results(run);
  // Closed before it is read back: text still waiting in the stream's buffer would otherwise be
  // missing from the returned report.
  close_checked(run.report);
  return read_file(report_file_name);
}

// Only a RunError becomes text; another exception passes through and fails the test by itself. A
// run that ends normally gives "", in which no non-empty message part can be found, so a case that
// unexpectedly succeeds fails its caller's expectation.
std::string run_error_of(RunState& run) {
  try {
    report_stored(run);
  } catch (const RunError& e) {
    return e.what();
  }
  return "";
}

// Expected reports, written from the listing formats with the fixture's values.
const std::string dc_report =
    "!!\t Potential and stresses at collocation points\t!!\n"
    "\n"
    "\n"
    "On Boundary   1  ---   Known_Potential_Conductor_Boundary\n"
    "\n"
    "Node =    0   Potential =   1.500000   Er  =   -1.625000\n"
    "  Ez  =    1.750000  Normal Str. =  -1.875000  Tangt. Str. =   2.000000\n"
    "\n"
    "Node =    1   Potential =  -3.000000   Er  =    3.125000\n"
    "  Ez  =   -3.250000  Normal Str. =   3.375000  Tangt. Str. =  -3.500000\n"
    "\n"
    "Node =    2   Potential =   4.500000   Er  =   -4.625000\n"
    "  Ez  =    4.750000  Normal Str. =  -4.875000  Tangt. Str. =   5.000000\n"
    "\n"
    "\n"
    "On Boundary   2  ---   Dielectric_Dielectric_Boundary\n"
    "\n"
    "Node =    3  Pot =  -6.000000  Er(1)  =    6.125000  Ez(1)  =  -6.250000\n"
    " Er(2) =   6.625000  Ez(2) =  -6.750000 \n"
    " En(1) =   6.375000  Et(1) =  -6.500000 \n"
    " En(2) =   6.875000  Et(2) =  -7.000000 \n"
    "\n"
    "Node =    4  Pot =   7.500000  Er(1)  =   -7.625000  Ez(1)  =   7.750000\n"
    " Er(2) =  -8.125000  Ez(2) =   8.250000 \n"
    " En(1) =  -7.875000  Et(1) =   8.000000 \n"
    " En(2) =  -8.375000  Et(2) =   8.500000 \n"
    "\n"
    "Node =    5  Pot =  -9.000000  Er(1)  =    9.125000  Ez(1)  =  -9.250000\n"
    " Er(2) =   9.625000  Ez(2) =  -9.750000 \n"
    " En(1) =   9.375000  Et(1) =  -9.500000 \n"
    " En(2) =   9.875000  Et(2) = -10.000000 \n"
    "\n"
    "\n"
    "\n"
    "---  Highest stresses on the boundaries :\n"
    "\n"
    "On Boundary 1\t --- \t Conductor Boundary ::\n"
    "\n"
    "Highest Resultant Stress ( = Highest Normal Stress ) =  6.629715 at node    2.\n"
    "\n"
    "On Boundary 2\t --- \t Dielectric Boundary ::\n"
    "\n"
    "\t....  Side  1  \tHighest Resultant  Stress =  12.993388  at  node    5.\n"
    "\t               \tHighest Normal     Stress =  9.375000  at  node    5.\n"
    "\t               \tHighest Tangential Stress =  9.500000  at  node    5.\n"
    "\n"
    "\t....  Side  2  \tHighest Resultant  Stress =  13.700479  at  node    5.\n"
    "\t               \tHighest Normal     Stress =  9.875000  at  node    5.\n"
    "\t               \tHighest Tangential Stress =  10.000000  at  node    5.\n"
    "\n"
    "\n"
    "**  Maximum stress in the system occurs at :\n"
    "\n"
    "Node =    4\t r = 1.500000  \t  z = 0.500000\t\n"
    "Er =  8.125000   Ez =  8.250000   \n"
    "Resultant Stress = 11.579211   !!! \n";

// The node of the maximum comes from the stored results and is not searched for: node 5 has the
// larger resultant, 13.700479 on side 2, yet the report must name node 4. The stress itself is
// worked out from that node's components, sqrt(8.125^2 + 8.25^2) = 11.579211 on side 2 against
// about 10.872 on side 1.
TEST(CollocationReports, dc_listing_and_maximum_stress_on_the_stronger_side) {
  ScratchDir dir;
  // Declared after the scratch directory and so destroyed before it: the working-directory guard
  // ends while the directory it was given still exists. Keep this order in every test here.
  WorkingDir in(dir.path());
  write_file(dir / "norvex.rsl", results_text(0));
  RunState run = make_run(0);
  // Node 4 is the maximum: its side 2 (-8.125, 8.25) is stronger than its
  // side 1, and a d.c. report prints the components' magnitudes.
  const std::string report = report_stored(run);
  EXPECT_EQ(layout_difference(report, dc_report), "") << report;
  EXPECT_EQ(run.max_stress_node, 4);
}

// A complex resultant is the peak of the field vector over the cycle, not the root of the summed
// squared moduli, because the two components need not peak together. At node 2, with Er = -4.625 -
// 0.75j and Ez = 4.75 - 0.5j, the moduli would give about 6.6907 while the peak is sqrt((|Er|^2 +
// |Ez|^2 + |Er^2 + Ez^2|) / 2) = 6.631805. A single component's peak is its modulus: the normal
// stress of node 5 on side 1 is |9.375 - 1.75j| = 9.536935.
const std::string ac_report =
    "!!\t Potential and stresses at collocation points\t!!\n"
    "\n"
    "\n"
    "On Boundary   1  ---   Known_Potential_Conductor_Boundary\n"
    "\n"
    " -- Node  \t\t Potential    \t\t  Er  \n"
    "     0\t\t1.500000\t0.000000\t-1.625000\t0.250000\t\n"
    "     Ez  \t\t\t  Normal Str. \t\t  Tangt. Str. \n"
    "1.750000\t0.500000\t-1.875000\t0.750000\t2.000000\t1.000000\t\n"
    "\n"
    " -- Node  \t\t Potential    \t\t  Er  \n"
    "     1\t\t-3.000000\t-0.500000\t3.000000\t0.000000\t\n"
    "     Ez  \t\t\t  Normal Str. \t\t  Tangt. Str. \n"
    "4.000000\t0.000000\t3.375000\t0.250000\t-3.500000\t0.500000\t\n"
    "\n"
    " -- Node  \t\t Potential    \t\t  Er  \n"
    "     2\t\t4.500000\t-1.000000\t-4.625000\t-0.750000\t\n"
    "     Ez  \t\t\t  Normal Str. \t\t  Tangt. Str. \n"
    "4.750000\t-0.500000\t-4.875000\t-0.250000\t5.000000\t0.000000\t\n"
    "\n"
    "\n"
    "On Boundary   2  ---   Dielectric_Dielectric_Boundary\n"
    "\n"
    " -- Node  \t\t Potential   \n"
    "     3\t\t-6.000000\t-1.500000\t\n"
    "    Er(1)  \t\t      Ez(1)  \n"
    "6.125000\t-1.250000\t-6.250000\t-1.000000\t\n"
    "    Er(2)  \t\t      Ez(2)  \n"
    "6.625000\t-0.250000\t-6.750000\t0.000000\t\n"
    "    En(1)  \t\t      Et(1)  \n"
    "6.375000\t-0.750000\t-6.500000\t-0.500000\t\n"
    "    En(2)  \t\t      Et(2)  \n"
    "6.875000\t0.250000\t-7.000000\t0.500000\t\n"
    "\n"
    " -- Node  \t\t Potential   \n"
    "     4\t\t7.500000\t-2.000000\t\n"
    "    Er(1)  \t\t      Ez(1)  \n"
    "-7.625000\t-1.750000\t7.750000\t-1.500000\t\n"
    "    Er(2)  \t\t      Ez(2)  \n"
    "-8.125000\t-0.750000\t8.250000\t-0.500000\t\n"
    "    En(1)  \t\t      Et(1)  \n"
    "-7.875000\t-1.250000\t8.000000\t-1.000000\t\n"
    "    En(2)  \t\t      Et(2)  \n"
    "-8.375000\t-0.250000\t8.500000\t0.000000\t\n"
    "\n"
    " -- Node  \t\t Potential   \n"
    "     5\t\t-9.000000\t-2.500000\t\n"
    "    Er(1)  \t\t      Ez(1)  \n"
    "9.125000\t-2.250000\t-9.250000\t-2.000000\t\n"
    "    Er(2)  \t\t      Ez(2)  \n"
    "9.625000\t-1.250000\t-9.750000\t-1.000000\t\n"
    "    En(1)  \t\t      Et(1)  \n"
    "9.375000\t-1.750000\t-9.500000\t-1.500000\t\n"
    "    En(2)  \t\t      Et(2)  \n"
    "9.875000\t-0.750000\t-10.000000\t-0.500000\t\n"
    "\n"
    "\n"
    "\n"
    "---  Highest stresses on the boundaries :\n"
    "\n"
    "On Boundary 1\t --- \t Conductor Boundary ::\n"
    "\n"
    "Highest Resultant Stress ( = Highest Normal Stress ) =  6.631805 at node    2.\n"
    "\n"
    "On Boundary 2\t --- \t Dielectric Boundary ::\n"
    "\n"
    "\t....  Side  1  \tHighest Resultant  Stress =  12.994381  at  node    5.\n"
    "\t               \tHighest Normal     Stress =  9.536935  at  node    5.\n"
    "\t               \tHighest Tangential Stress =  9.617692  at  node    5.\n"
    "\n"
    "\t....  Side  2  \tHighest Resultant  Stress =  13.701505  at  node    5.\n"
    "\t               \tHighest Normal     Stress =  9.903440  at  node    5.\n"
    "\t               \tHighest Tangential Stress =  10.012492  at  node    5.\n"
    "\n"
    "\n"
    "**  Maximum stress in the system occurs at :\n"
    "\n"
    "Node =    1\t r = 0.500000  \t  z = 0.500000\t\n"
    "Er =  3.000000\t0.000000\tEz =  4.000000\t0.000000\t\n"
    "Resultant Stress = 5.000000   !!! \n"
    "Maximum stress occurs at time instant 90.000000 degrees !\n";

TEST(CollocationReports, complex_listing_with_time_instant_of_the_maximum) {
  ScratchDir dir;
  WorkingDir in(dir.path());
  RunState run = make_run(1);
  // The maximum at electrode node 1, with a field in phase in both
  // components: it peaks at the time angle 90 degrees.
  run.node_er1[1] = {3.0, 0.0};
  run.node_ez1[1] = {4.0, 0.0};
  // Must be set, like the two components above, before the results text is made from run, or the
  // file would still carry the fixture's values. Only Er and Ez of node 1 change; its normal
  // stress stays 3.375 + 0.25j in the expected listing, so the listing shows the stored normal and
  // tangential values and does not derive them from Er and Ez.
  run.max_stress_node = 1;
  write_file(dir / "norvex.rsl", report_fixtures::results_text_of(run));
  const std::string report = report_stored(run);
  // The resultant is sqrt(3^2 + 4^2) = 5. Both phasors are real, and the expected 90 degrees means
  // that a real phasor varies as the sine of the time angle; a cosine convention would put the
  // same peak at 0.
  EXPECT_EQ(layout_difference(report, ac_report, 1e-5), "") << report;
}

// A d.c. field given as a complex field type has no time instant.
TEST(CollocationReports, no_time_instant_for_dc_in_complex_field_type) {
  ScratchDir dir;
  WorkingDir in(dir.path());
  write_file(dir / "norvex.rsl", results_text(2));
  RunState run = make_run(2);
  // The field type stays complex here, so it is the tiny frequency that makes this a d.c. case. A
  // report that looked at the field type alone would print the time instant.
  run.model.frequency = 1e-6;
  const std::string report = report_stored(run);
  // Shows that the section on the maximum was printed at all; without this check, a report that
  // stopped early would also satisfy the next expectation.
  EXPECT_NE(report.find("Resultant Stress = "), std::string::npos);
  EXPECT_EQ(report.find("time instant"), std::string::npos);
}

TEST(CollocationReports, stored_results_are_rewritten_unchanged) {
  for (int field_type : {0, 1, 2}) {
    ScratchDir dir;
    WorkingDir in(dir.path());
    // Kept in memory because the run overwrites the file. Naming node 3 as the maximum checks that
    // the node is carried through the rewrite too.
    const std::string stored = results_text(field_type, 3);
    write_file(dir / "norvex.rsl", stored);
    RunState run = make_run(field_type);
    report_stored(run);
    // The same values, written back at full precision ("%.17g").
    std::string rewritten;
    for (const std::string& line : read_lines(dir / "norvex.rsl")) rewritten += line + "\n";
    std::string expected;
    // The expected text is the stored text with its number pairs reprinted in the written format.
    // Spacing counts, including the two blanks at the end of each pair, since the comparison is
    // exact.
    std::istringstream lines(stored);
    for (std::string line; std::getline(lines, line);) {
      double re = 0, im = 0;
      char text[80];
      // A line that does not start with two numbers, such as one holding a single number, goes
      // into the expected text as it stands.
      if (std::sscanf(line.c_str(), "%lf%lf", &re, &im) == 2) {
        // Seventeen significant digits are enough to get the same double back on reading; 0.1, for
        // instance, becomes 0.10000000000000001. Each number takes at most 24 characters, so the
        // pair with its five blanks fits the 80-character buffer.
        std::snprintf(text, sizeof text, "%.17g   %.17g  ", re, im);
        line = text;
      }
      expected += line + "\n";
    }
    EXPECT_EQ(rewritten, expected) << "field type " << field_type;
  }
}

// The driver accumulates surface charge from the normal field of the nodes of
// its charge ranges, in d.c. fields above all: one line per range holding
// the node.
TEST(CollocationReports, normal_field_of_charge_ranges_for_every_field_type) {
  for (int field_type : {0, 1, 2}) {
    ScratchDir dir;
    WorkingDir in(dir.path());
    write_file(dir / "norvex.rsl", results_text(field_type));
    RunState run = make_run(field_type);
    run.settings.charge_iterate = 1;
    // This is the index of the last range, not a count: 1 means that ranges 0 and 1 are both in
    // use, matching the two entries of each list below.
    run.settings.last_charge_range = 1;
    run.settings.charge_range_first = {3, 4};
    run.settings.charge_range_last = {4, 5};
    report_stored(run);
    // Both ends of a range are included. Range 0 holds nodes 3 and 4 and range 1 holds nodes 4 and
    // 5, so node 4 appears twice. The values are the side 1 normal fields, 6.375 and not 6.875 for
    // node 3, and for complex fields only the real part is written.
    EXPECT_EQ(read_file(dir / "norvex.en"), "6.375\n-7.875\n-7.875\n9.375\n")
        << "field type " << field_type;
  }
}

TEST(CollocationReports, unusable_stored_results_end_the_run) {
  // The fixture's results: the node of the maximum (value 0), then nine
  // complex values, 18 numbers, per node (node n from value 1 + 18 n).
  const std::string full = results_text(0);
  using file_changes::changed;
  using file_changes::end_before_value;
  using file_changes::value;
  // Each case spoils one thing in an otherwise complete file, so the message can be traced to that
  // change alone.
  struct Case {
    const char* name;
    std::string contents;  // empty: no file
    const char* message_part;
  };
  // The short file stops before value 1 + 18 * 3 = 55, the first of node 3, so nodes 0 to 2 are
  // complete and node 3 is the one named. Values 2 and 3 belong to node 0. 1e309 exceeds the
  // largest double, about 1.8e308, and node 6 is the first index past the six nodes 0 to 5.
  for (const Case& c :
       {Case{"missing", "", "Can not open file norvex.rsl for reading !\n"},
        Case{"short", changed(full, end_before_value(1 + 18 * 3)),
             "norvex.rsl: it ends, or holds something that is not a number, before all nine values of node 3"},
        Case{"not numbers", changed(full, value(3, "abc")), "not a number, before all nine values of node 0"},
        // "%f" converts these without complaint.
        Case{"not a finite number", changed(full, value(2, "nan")), "norvex.rsl: a value of node 0 is not a finite"},
        Case{"beyond double precision", changed(full, value(3, "1e309")),
             "norvex.rsl: a value of node 0 is not a finite"},
        Case{"maximum beyond the nodes", changed(full, value(0, "6")),
             "norvex.rsl: the node of the maximum stress, 6,"}}) {
    ScratchDir dir;
    WorkingDir in(dir.path());
    if (!c.contents.empty()) write_file(dir / "norvex.rsl", c.contents);
    // A new run for each case, so that node values read before an earlier case failed cannot reach
    // the next one.
    RunState run = make_run(0);
    const std::string message = run_error_of(run);
    EXPECT_NE(message.find(c.message_part), std::string::npos) << c.name << ": " << message;
  }
}

}  // namespace
