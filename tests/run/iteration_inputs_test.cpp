// The driver's hand-over files and the resistivity listings, on a tiny
// capacitive-resistive problem: boundary 1 an electrode along z = 0.5
// (nodes 0 to 2), boundary 2 a dielectric interface along r = 1.5 with three
// elements (nodes 3 to 6, elements 3 to 5).
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "solver/run/read_iteration_inputs.h"
#include "solver/base/run_error.h"
#include "tests/support/stage_run_setup.h"
#include "tests/support/test_support.h"

namespace {

using namespace test_support;

// Counting elements gives the numbers the tests rely on: boundary 1 has 2 elements and so nodes 0
// to 2, boundary 2 has 3 elements and so nodes 3 to 6. Boundary 2 starts with volume resistivities
// 1e10 (side 1) and 1e12 (side 2) and surface resistivity 1e14, so any other value found there
// later came from a hand-over file.
const std::string problem =
    "2 0 0 0.0 50.0\n2\n1 2\n"
    "0 1 100.0 0.0\n1 2 0.5 0.0 1.0\n"
    "0 1 2.0 1.0 1e10 1e12\n2 3 1e14 1.5 0.0 1.0\n";

// A first driven iteration that iterates nothing.
const std::map<std::string, std::string> quiet_driver_files = {
    {"v_norvex.itr", "1\n"}, {"v_norvex.null", "0\n"}, {"v_norvex.vin", "0\n"},
    {"v_norvex.sin", "0\n0\n"}, {"v_norvex.nin", "0\n"}};

// The names are relative, so a WorkingDir must already be in force, otherwise the files land
// outside the scratch directory.
void write_files(const std::map<std::string, std::string>& files) {
  for (const auto& [name, text] : files) write_file(name, text);
}

// With -1.0 instead of 0.0 no hand-over file is needed: none is written here, and the
// resistivities come from the problem text alone.
TEST(IterationInputs, outside_driver_mode_lists_problem_resistivities_per_node_and_element) {
  ScratchDir dir;
  WorkingDir in(dir.path());
  RunState run = stage_setup::prepare_run(problem, -1.0);
  // This copy has to be taken between prepare_run and read_iteration_inputs, because the
  // comparison below covers only what the latter adds to the report.
  const std::string echo = read_file("norvex.out");
  read_iteration_inputs(run);
  const std::string report = stage_setup::report_after_echo(run, echo);

  std::string expected = "##\t Volume resistivities(Ohm.m) on dielectric boundaries\t##\n"
                         "  \n\t Dielectric boundary # 2 --- \n\n";
  // The bound is inclusive: three elements have four nodes, and the volume listing goes by node
  // while the surface listing goes by element.
  for (int n = 3; n <= 6; ++n)
    expected += "Node =     " + std::to_string(n) +
                "\tVol-Rho[Side-1] = 1.000000e+10\t Vol-Rho[Side-2] = 1.000000e+12\n";
  // Elements are listed two to a line, so with three of them element 5 stands alone and its line
  // ends in a tab and a space without a newline. The comparison is exact, so that trailing blank
  // counts.
  expected += "\n##\t Surface resistivities(Ohm) on dielectric boundaries\t##\n"
              "  \n\n\t Dielectric boundary # 2 --- \n\n"
              "Element =     3\tSur-Rho = 1.000000e+14\t Element =     4\tSur-Rho = 1.000000e+14\t \n"
              "Element =     5\tSur-Rho = 1.000000e+14\t ";
  EXPECT_EQ(report, expected);
  for (int n = 3; n <= 6; ++n) {
    EXPECT_EQ(run.model.vol_rho1[n], 1e10) << n;
    EXPECT_EQ(run.model.vol_rho2[n], 1e12) << n;
  }
  EXPECT_EQ(run.settings.vol_pass, 1);
  EXPECT_EQ(run.settings.null_condition, 0);
}

// Covers the order in which sources override one another: problem text first, then the point file,
// then "v_norvex.sur", with values no file mentions left as they were.
TEST(IterationInputs, later_driven_iteration_applies_driver_resistivities) {
  ScratchDir dir;
  WorkingDir in(dir.path());
  // Boundaries are counted from 0 in "v_norvex.vin", so its last line, 1, means boundary 2. In
  // "v_norvex.sin" the first flag calls for "rho_sur_pnt.in" and the second for "v_norvex.sur". A
  // point record is first element, last element, value: "3 5 2e13" sets elements 3 to 5, "4 4
  // 7e13" then changes element 4, and "v_norvex.sur" finally changes element 5, leaving 2e13 on
  // element 3 only.
  write_files({{"v_norvex.itr", "1\n"},
               {"v_norvex.null", "0\n"},
               {"v_norvex.vin", "1\n0\t2\n1\n"},
               {"v_norvex.vol", "4\t5.000000e+09\n5\t6.000000e+09\n"},
               {"v_norvex.sin", "1\n1\n0\t2\t3\n3\t5\n"},
               {"rho_sur_pnt.in", "3 5 2e13\n4 4 7e13\n"},
               {"v_norvex.sur", "1\n5\t9.000000e+12\n"},
               {"v_norvex.nin", "1\n1\t1\n3\t6\n4 4\n"}});
  RunState run = stage_setup::prepare_run(problem, 0.0);
  const std::string echo = read_file("norvex.out");
  testing::internal::CaptureStdout();
  read_iteration_inputs(run);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // not the first iteration
  const std::string report = stage_setup::report_after_echo(run, echo);

  const IterationSettings& s = run.settings;
  EXPECT_EQ(s.iterate_flag, 1);
  EXPECT_EQ(s.vol_boundaries, std::vector<int>{1});
  EXPECT_EQ(s.vol_node_count, 2);  // last element 5 minus first node 3
  EXPECT_EQ(s.sur_element_total, 1);  // the count of "v_norvex.sur" replaces the settings' 3
  EXPECT_EQ(s.sur_range_first, std::vector<int>{3});
  EXPECT_EQ(s.sur_range_last, std::vector<int>{5});
  EXPECT_EQ(s.charge_pass, 1);
  // The ranges 3 to 6 and 4 to 4 overlap at node 4 and are still kept apart, in file order. First
  // and last nodes sit in parallel vectors, so equal indices belong together.
  EXPECT_EQ(s.charge_range_first, (std::vector<int>{3, 4}));
  EXPECT_EQ(s.charge_range_last, (std::vector<int>{6, 4}));

  const ProblemModel& m = run.model;
  // Node 3 has no record in "v_norvex.vol", so it keeps the value from the problem text.
  EXPECT_EQ(m.vol_rho1[3], 1e10);
  EXPECT_EQ(m.vol_rho1[4], 5e9);
  EXPECT_EQ(m.vol_rho1[5], 6e9);
  EXPECT_EQ(m.vol_rho2[4], 1e12);  // the driver sets side 1 only
  EXPECT_EQ(m.sur_rho[3], 2e13);
  EXPECT_EQ(m.sur_rho[4], 7e13);   // the later point record wins
  EXPECT_EQ(m.sur_rho[5], 9e12);   // "v_norvex.sur" comes last

  // The volume listing shows its header only, then the driver's values.
  const std::string expected_volume =
      "##\t Volume resistivities(Ohm.m) on dielectric boundaries\t##\n"
      "  \n\t Dielectric boundary # 2 --- \n"
      "Node =     3\tVol-Rho[Side-1] = 1.000000e+10\t Vol-Rho[Side-2] = 1.000000e+12\n"
      "Node =     4\tVol-Rho[Side-1] = 5.000000e+09\t Vol-Rho[Side-2] = 1.000000e+12\n";
  // Only the start of the report is compared, up to the first node the driver changed; the surface
  // listing further on is checked by searching for element 4.
  EXPECT_EQ(report.substr(0, expected_volume.size()), expected_volume);
  EXPECT_NE(report.find("Element =     4\tSur-Rho = 7.000000e+13\t "), std::string::npos);
}

TEST(IterationInputs, first_driven_iteration_announces_itself_and_heads_the_null_condition) {
  ScratchDir dir;
  WorkingDir in(dir.path());
  // A copy, since the shared map is const and each test changes its own set.
  auto files = quiet_driver_files;
  files["v_norvex.null"] = "1\n";
  write_files(files);
  RunState run = stage_setup::prepare_run(problem, 0.0);
  const std::string echo = read_file("norvex.out");
  testing::internal::CaptureStdout();
  read_iteration_inputs(run);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n.....\tferrin is calculating ...\n\n");
  EXPECT_EQ(run.settings.null_condition, 1);
  const std::string report = stage_setup::report_after_echo(run, echo);
  // Searching backwards from position 0 can match only at the very start, so this checks that the
  // null condition heading comes before the volume listing.
  EXPECT_EQ(report.rfind("\n***   RESULTS FOR THE FOLLOWING BOUNDARY CONDITION --- \n"
                         "\t En = 0 at side-1 of dielectric boundaries  \n\n##\t Volume", 0),
            0u);
}

// The cases fill these members by position, so their order here must match the order within each
// row.
struct BadHandOver {
  const char* what;
  std::map<std::string, std::string> files;  // replaces the quiet files of the same name
  std::string file;                          // named in the message
  std::string detail;                        // part of the message
};

// Each row lays its files over the quiet set and switches on just the flags that make the bad file
// be read. Several rows put a valid record before the bad one, so the check has to reach past the
// first record. The boundary row writes 7 and expects "boundary 8", as the file counts from 0 and
// the message from 1.
TEST(IterationInputs, bad_hand_over_content_names_the_file_and_stops) {
  const BadHandOver cases[] = {
      {"word for a count", {{"v_norvex.vin", "1\nzero 1\n"}}, "v_norvex.vin", "\"zero\" is not a whole number"},
      {"boundary beyond the problem", {{"v_norvex.vin", "1\n0 1\n7\n"}}, "vferrin.in", "volume boundary 8 does not exist (norvex.in has"},
      {"node beyond the problem",
       {{"v_norvex.vin", "1\n0 2\n1\n"}, {"v_norvex.vol", "3 1e9\n99 1e9\n"}}, "v_norvex.vol", "node 99 does not exist"},
      {"resistivity not a number",
       {{"v_norvex.vin", "1\n0 2\n1\n"}, {"v_norvex.vol", "3 high\n"}}, "v_norvex.vol", "\"high\" is not a number"},
      {"point file element beyond the problem",
       {{"v_norvex.sin", "1\n0\n"}, {"rho_sur_pnt.in", "3 5 1e12\n3 1000 1e10\n"}}, "rho_sur_pnt.in",
       "element 1000 does not exist"},
      {"point file record cut short",
       {{"v_norvex.sin", "1\n0\n"}, {"rho_sur_pnt.in", "3 5\n"}}, "rho_sur_pnt.in", "the file ends"},
      {"negative element",
       {{"v_norvex.sin", "0\n1\n0 2 3\n3 5\n"}, {"v_norvex.sur", "2\n3 1e9\n-1 1e9\n"}}, "v_norvex.sur",
       "element -1 does not exist"},
      {"charge range not a number", {{"v_norvex.nin", "1\n0 0\n3 x\n"}}, "v_norvex.nin", "\"x\" is not a whole number"},
      // The assembly divides by every resistivity.
      {"point file resistivity of zero", {{"v_norvex.sin", "1\n0\n"}, {"rho_sur_pnt.in", "3 5 0\n"}},
       "rho_sur_pnt.in", "the resistivity of element 3 is not greater than 0"},
      {"negative volume resistivity", {{"v_norvex.vin", "1\n0 2\n1\n"}, {"v_norvex.vol", "3 -1e9\n"}},
       "v_norvex.vol", "the resistivity of node 3 is not greater than 0"},
      {"negative surface resistivity",
       {{"v_norvex.sin", "0\n1\n0 2 3\n3 5\n"}, {"v_norvex.sur", "1\n4 -1e9\n"}}, "v_norvex.sur",
       "the resistivity of element 4 is not greater than 0"},
  };
  for (const auto& c : cases) {
    // A new directory for each case keeps optional files such as "v_norvex.vol" from being found
    // by a later one.
    ScratchDir dir;
    WorkingDir in(dir.path());
    auto files = quiet_driver_files;
    // Assigning through the index replaces a quiet file of the same name and adds one that the
    // quiet set lacks.
    for (const auto& [name, text] : c.files) files[name] = text;
    write_files(files);
    RunState run = stage_setup::prepare_run(problem, 0.0);
    // The quiet files make this a first iteration, which prints its announcement; capturing keeps
    // that out of the test output.
    testing::internal::CaptureStdout();
    try {
      read_iteration_inputs(run);
      // Records the failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const RunError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find("file " + c.file), std::string::npos) << c.what << ": " << message;
      EXPECT_NE(message.find(c.detail), std::string::npos) << c.what << ": " << message;
    }
    // Placed after the try block so that it runs whether or not the call threw: googletest allows
    // one stdout capture at a time, and the next case starts another.
    testing::internal::GetCapturedStdout();
  }
}

// Removes one file at a time from a set that is otherwise complete. The list holds the files
// needed even when every flag is 0; the resistivity files are absent from the quiet set and are
// not asked for.
TEST(IterationInputs, missing_hand_over_file_is_reported_by_name) {
  for (const char* missing : {"v_norvex.itr", "v_norvex.null", "v_norvex.vin", "v_norvex.sin", "v_norvex.nin"}) {
    ScratchDir dir;
    WorkingDir in(dir.path());
    auto files = quiet_driver_files;
    files.erase(missing);
    write_files(files);
    RunState run = stage_setup::prepare_run(problem, 0.0);
    try {
      read_iteration_inputs(run);
      ADD_FAILURE() << missing << ": accepted";
    } catch (const RunError& e) {
      // Compares the whole message, including its closing newline, unlike the bad content cases,
      // which look for parts of it.
      EXPECT_EQ(std::string(e.what()), "Can not open file " + std::string(missing) + " for reading !\n");
    }
  }
}

}  // namespace
