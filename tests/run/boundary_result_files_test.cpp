// The per-boundary tables named in "fnam.in" and the stress files the
// iteration driver reads ("norvex.etan", "norvex.ernt"), written from made-up
// node results of a two-boundary problem.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "solver/base/run_error.h"
#include "solver/run/write_boundary_files.h"
#include "tests/support/report_fixtures.h"
#include "tests/support/test_support.h"

namespace {

using namespace test_support;
using report_fixtures::layout_difference;
using report_fixtures::make_run;

std::string run_error_of(RunState& run) {
  try {
    write_boundary_files(run);
  } catch (const RunError& e) {
    return e.what();
  }
  return "";
}

TEST(BoundaryResultFiles, conductor_gets_one_table_dielectric_two) {
  ScratchDir dir;
  WorkingDir in(dir.path());
  // Long names: no length limit on the names in "fnam.in".
  const std::string long_name = "electrode_side_one_table_with_a_long_name.txt";
  write_file(dir / "fnam.in", long_name + " unused_side_two\n  interface_s1\tinterface_s2 ignored words\n");
  RunState run = make_run(0);
  write_boundary_files(run);

  EXPECT_EQ(layout_difference(read_file(dir / long_name),
                              "1\t1.500000\t2.388122\t1.875000\t2.000000\n"
                              "2\t3.000000\t4.508672\t3.375000\t3.500000\n"
                              "3\t4.500000\t6.629715\t4.875000\t5.000000\n"),
            "");
  EXPECT_FALSE(std::filesystem::exists(dir / "unused_side_two"));
  // The position column restarts at 1 on every boundary.
  EXPECT_EQ(layout_difference(read_file(dir / "interface_s1"),
                              "1\t6.000000\t8.750893\t6.375000\t6.500000\n"
                              "2\t7.500000\t10.872126\t7.875000\t8.000000\n"
                              "3\t9.000000\t12.993388\t9.375000\t9.500000\n"),
            "");
  EXPECT_EQ(layout_difference(read_file(dir / "interface_s2"),
                              "1\t6.000000\t9.457966\t6.875000\t7.000000\n"
                              "2\t7.500000\t11.579211\t8.375000\t8.500000\n"
                              "3\t9.000000\t13.700479\t9.875000\t10.000000\n"),
            "");
  // Without the driver's settings neither driver file is written.
  EXPECT_FALSE(std::filesystem::exists(dir / "norvex.ernt"));
  EXPECT_FALSE(std::filesystem::exists(dir / "norvex.etan"));
}

// The count line of "norvex.ernt" is the number of records that follow: the
// driver reads exactly that many. Only the nodes strictly inside a listed
// boundary are written, once per boundary even when it is listed twice.
TEST(BoundaryResultFiles, stress_file_count_matches_its_records) {
  struct Case {
    const char* name;
    bool closed;
    std::vector<int> listed;
  };
  for (const Case& c : {Case{"open interface", false, {1}}, Case{"closed interface", true, {1}},
                        Case{"listed twice", false, {1, 1}}}) {
    ScratchDir dir;
    WorkingDir in(dir.path());
    write_file(dir / "fnam.in", "a1 a2 b1 b2\n");
    RunState run = make_run(0, c.closed);
    run.settings.vol_iterate = 1;
    run.settings.vol_boundaries = c.listed;
    run.settings.last_vol_boundary = int(c.listed.size()) - 1;
    run.settings.vol_node_count = 2 * int(c.listed.size());  // what the hand-over count would say
    write_boundary_files(run);
    EXPECT_EQ(layout_difference(read_file(dir / "norvex.ernt"), "1\n4\t10.872126\t7.875000\t8.000000\n"), "")
        << c.name;
  }
}

TEST(BoundaryResultFiles, tangential_stress_file_lists_the_nodes_of_each_range) {
  ScratchDir dir;
  WorkingDir in(dir.path());
  write_file(dir / "fnam.in", "a1 a2 b1 b2\n");
  RunState run = make_run(1);
  run.settings.sur_iterate = 1;
  run.settings.sur_element_total = 3;
  run.settings.last_sur_range = 1;
  run.settings.sur_range_first = {3, 0};
  run.settings.sur_range_last = {4, 0};
  write_boundary_files(run);
  // |et1| of the complex values: one node more than each range has elements.
  EXPECT_EQ(layout_difference(read_file(dir / "norvex.etan"),
                              "3\n3\t6.519202\n4\t8.062258\n5\t9.617692\n0\t2.236068\n1\t3.535534\n"),
            "");
}

// A d.c. field between a grounded and a negative electrode keeps the sign of
// the live electrode in the tables; any other arrangement shows magnitudes.
TEST(BoundaryResultFiles, negative_dc_electrode_against_ground_gives_negative_values) {
  struct Case {
    const char* name;
    double frequency;
    double live_potential;
    bool negative;
  };
  for (const Case& c : {Case{"negative d.c.", 1e-6, -100.0, true}, Case{"positive d.c.", 1e-6, 100.0, false},
                        Case{"negative a.c.", 50.0, -100.0, false}}) {
    ScratchDir dir;
    WorkingDir in(dir.path());
    write_file(dir / "fnam.in", "live x ground y\n");
    RunState run = make_run(2);
    run.model.frequency = c.frequency;
    run.model.boundary_type[1] = BoundaryKind::known_potential;  // second electrode, grounded
    run.model.known_potential[0] = {c.live_potential, 0.0};
    run.model.known_potential[1] = {0.0, 0.0};
    write_boundary_files(run);
    for (const char* table : {"live", "ground"})
      for (const std::string& line : read_lines(dir / table)) {
        const auto tab = line.find('\t');
        const std::string values = line.substr(tab + 1);
        EXPECT_EQ(values.find('-') != std::string::npos, c.negative) << c.name << ": " << line;
      }
  }
}

TEST(BoundaryResultFiles, bad_names_file_ends_the_run_naming_the_file) {
  struct Case {
    const char* name;
    const char* names_file;  // nullptr: no "fnam.in"
    const char* message_part;
  };
  for (const Case& c : {Case{"missing", nullptr, "Can not open file fnam.in for reading !\n"},
                        Case{"one name short", "a1 a2 b1\n", "fnam.in: boundary 2 needs two file names"},
                        Case{"empty", "", "fnam.in: boundary 1 needs two file names"},
                        Case{"uncreatable table", "no_such_dir/a1 a2 b1 b2\n", "no_such_dir/a1"}}) {
    ScratchDir dir;
    WorkingDir in(dir.path());
    if (c.names_file) write_file(dir / "fnam.in", c.names_file);
    RunState run = make_run(0);
    const std::string message = run_error_of(run);
    EXPECT_NE(message.find(c.message_part), std::string::npos) << c.name << ": " << message;
    EXPECT_FALSE(std::filesystem::exists(dir / "b1")) << c.name;
  }
}

}  // namespace
