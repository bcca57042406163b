// Nothing the user wrote is lost: no solver run, failing or not, changes or
// deletes the problem, the table names, the driver's settings or its
// resistivity tables, and a per-boundary table may not be named like one of
// them (or like a result file of the run or a file the driver hands over).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/reliability_fixtures.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace test_support;
using reliability::user_files;
using reliability::write_tiny_problem;

void write_driver_inputs(const fs::path& dir) {
  write_file(dir / "vferrin.in", "user settings kept\n0\nnull 0\npoint 0\nain 0\nvol 0\nnv 0\nb: 1\n");
  write_file(dir / "rho_vol.in", "0 1e14\n10 1e12\n");
  write_file(dir / "rho_sur.in", "0 1e15\n5 1e13\n");
  write_file(dir / "rho_sur_pnt.in", "11 13 1e13\n");
}

TEST(UserFilesKept, a_table_named_like_an_input_or_result_file_is_refused_before_any_table_is_written) {
  struct Case {
    const char* names;     // "fnam.in"
    const char* message;   // what the refusal names
  };
  const std::vector<Case> cases = {
      {"rod_side1 rod_side2 norvex.in interface_side2\n", "is named \"norvex.in\", which would overwrite norvex.in"},
      {"rod_side1 rod_side2 interface_side1 ./fnam.in\n", "side 2 of boundary 2 is named \"./fnam.in\""},
      {"rho_sur_pnt.in rod_side2 interface_side1 interface_side2\n", "would overwrite rho_sur_pnt.in"},
      {"rod_side1 rod_side2 interface_side1 vferrin.in\n", "would overwrite vferrin.in"},
      {"rod_side1 rod_side2 interface_side1 norvex.rsl\n", "would overwrite norvex.rsl"},
      {"rod_side1 rod_side2 norvex.sum interface_side2\n", "would overwrite norvex.sum"},
      // Read again by the next solver run of a driven series.
      {"rod_side1 rod_side2 v_norvex.null interface_side2\n", "would overwrite v_norvex.null"},
      {"rod_side1 rod_side2 link_to_problem interface_side2\n", "would overwrite norvex.in"},
      // Outside the directory: written wherever the user may write.
      {"rod_side1 rod_side2 /tmp/ferrin_table interface_side2\n", "is named \"/tmp/ferrin_table\", an absolute path"},
      {"rod_side1 rod_side2 ../ferrin_table interface_side2\n", "is named \"../ferrin_table\", a path through \"..\""},
      // Two tables of one name: the second would overwrite the first.
      {"rod_side1 rod_side2 interface_side1 interface_side1\n",
       "the table of side 2 of boundary 2 and the table of side 1 of boundary 2 are both named \"interface_side1\""},
      {"t u t t\n", "the table of side 1 of boundary 2 and the table of side 1 of boundary 1 are both named \"t\""},
      {"rod_side1 rod_side2 interface_side1 ./rod_side1\n", "are both named \"./rod_side1\""},
      {"rod_side1 rod_side2 a\x01" "b interface_side2\n", "has a name with a control character (byte 1)"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    write_tiny_problem(dir.path());
    write_driver_inputs(dir.path());
    write_file(dir / "fnam.in", c.names);
    fs::create_symlink("norvex.in", dir / "link_to_problem");
    const auto before = user_files(dir.path());
    const ProgramResult r = run_program(ferrinl_path(), {"-1"}, dir.path());
    EXPECT_EQ(r.status, 1) << c.names;
    EXPECT_NE(r.err.find("Error in file fnam.in: the table of side"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(user_files(dir.path()), before) << c.names;
    EXPECT_FALSE(fs::exists(dir / "rod_side1")) << c.names;
    EXPECT_TRUE(fs::is_symlink(dir / "link_to_problem"));
  }
}

// The second name of a conductor is never created, so any word will do there:
// files whose conductors name a dummy side 2 keep working.
TEST(UserFilesKept, the_unused_side_two_name_of_a_conductor_may_be_any_word) {
  ScratchDir dir;
  write_tiny_problem(dir.path());
  write_file(dir / "fnam.in", "rod_side1 norvex.in interface_side1 interface_side2\n");
  const std::string problem = read_file(dir / "norvex.in");
  const ProgramResult r = run_program(ferrinl_path(), {"-1"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir / "norvex.in"), problem);
  EXPECT_EQ(read_lines(dir / "rod_side1").size(), 11u);  // the rod's 11 nodes
}

// Every kind of run, completing or failing, in a directory that holds all
// the user's files and the results of an earlier run.
TEST(UserFilesKept, no_solver_run_changes_or_deletes_the_users_files) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string answers;
    std::function<void(const fs::path&)> prepare;
    int status;
  };
  const auto nothing = [](const fs::path&) {};
  const std::vector<Case> cases = {
      {"solving run", {"-1"}, "", nothing, 0},
      {"driven run without the driver's files (wipe, then failure)", {"0"}, "", nothing, 1},
      {"driven run", {"0"}, "",
       [](const fs::path& dir) {
         for (const char* name : {"v_norvex.itr", "v_norvex.null", "v_norvex.vin", "v_norvex.nin", "v_norvex.ain"})
           write_file(dir / name, "0\n");
         write_file(dir / "v_norvex.sin", "1\n0\n");  // reads rho_sur_pnt.in
       },
       0},
      {"typed-in points ended by the end of input", {"1"}, "0.5 1.0\n", nothing, 0},
      {"field along lines", {"2"}, "1\n0.0 0.6 1.5 0.6\n", nothing, 0},
      {"equipotential lines ended early", {"3"}, "1\n", nothing, 0},
      {"broken stored results", {"2"}, "",
       [](const fs::path& dir) { write_file(dir / "norvex.rsl", "garbage\n"); }, 1},
      {"broken problem file in a driven run", {"0"}, "",
       [](const fs::path& dir) { write_file(dir / "norvex.in", "2 1 0 0.0 50\n7\n"); }, 1},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    write_tiny_problem(dir.path());
    write_driver_inputs(dir.path());
    ASSERT_EQ(run_program(ferrinl_path(), {"-1"}, dir.path()).status, 0) << c.name;
    c.prepare(dir.path());
    const auto before = user_files(dir.path());
    ASSERT_EQ(before.size(), reliability::user_file_names.size());
    const ProgramResult r = run_program(ferrinl_path(), c.arguments, dir.path(), c.answers);
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.err;
    EXPECT_EQ(user_files(dir.path()), before) << c.name;
  }
}

}  // namespace
