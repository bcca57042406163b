// The contour checks after reading: each fault is a valid problem with one
// named change, run by the real program. The valid form solves; the faulty
// one is refused with a located message before anything is solved (or, for
// values after the last boundary and a start value off by rounding, warned
// about).
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/support/file_changes.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace test_support;

struct ContourCase {
  const char* name;
  std::string valid;
  file_changes::Change change;  // that makes it faulty
  int status;                   // of the faulty problem
  const char* message;          // part of the error stream
};

const std::string axisymmetric = "0 1 0 0.0\n";
const std::string planar = "0 0 0 0.0\n";
const std::string rod_lines = "2 10 0.01 0.1 0.5\n2 10 0.01 0.5 0.9\n";
const std::string rod_cap = "4 5 0.0 0.9 0.01 0.01 0.0 90.0\n";
// A rod of two lines and a rounded cap.
const std::string rod = axisymmetric + "1\n1\n0 3 100.0\n" + rod_lines + rod_cap;
// A rod of one line and a quarter arc on its end.
const std::string rod_and_arc = axisymmetric + "1\n1\n0 2 100.0\n2 10 0.01 0.1 0.5\n4 5 0.0 0.5 0.01 0.01 0.0 90.0\n";

TEST(ContourChecks, each_fault_is_refused_with_its_place_before_solving) {
  // The changed value, by line and place on the line (both from 1).
  using file_changes::value_on_line;
  const ContourCase cases[] = {
      {"a boundary of 3 segments declared with 2", rod, value_on_line(4, 2, "2"), 0,
       "Warning: norvex.in, line 7: values after the last boundary are ignored: 4 5 0.0 0.9 0.01 0.01 0.0 90.0"},
      {"an arc that starts 25 mm from the line's end", rod_and_arc, value_on_line(6, 4, "0.525"), 1,
       "norvex.in, line 6: boundary 1, segment 2: the arc starts at (0.01, 0.525), 0.025 m from (0.01, 0.5) where "
       "segment 1 ends"},
      {"a line whose start is overridden far from the junction", axisymmetric + "1\n1\n0 2 100.0\n" + rod_lines,
       value_on_line(6, 4, "0.6"), 1,
       "line 6: boundary 1, segment 2: the file starts the segment at (0.01, 0.6), but it is attached at (0.01, 0.5)"},
      {"a line whose start is off by rounding", axisymmetric + "1\n1\n0 2 100.0\n" + rod_lines,
       value_on_line(6, 4, "0.5000001"), 0,
       "Warning: norvex.in, line 6: boundary 1, segment 2: its start (0.01, 0.5) is 1e-07 m from (0.01, 0.5)"},
      {"an arc after an arc with another centre",
       axisymmetric + "1\n1\n0 2 100.0\n4 10 0.0 1.0 0.5 0.5 -90.0 0.0\n4 10 0.0 1.0 0.5 0.5 0.0 90.0\n",
       value_on_line(6, 4, "1.2"), 1,
       "line 6: boundary 1, segment 2: the arc's centre (0, 1.2) would be moved by 0.2 m to (0, 1)"},
      {"a closed circle from 0 to 270 degrees", planar + "1\n1\n1 1 100.0\n4 40 0.0 2.0 1.0 1.0 0.0 360.0\n",
       value_on_line(5, 8, "270.0"), 1,
       "line 5: boundary 1, segment 1: the boundary is closed, but its last segment ends at"},
      {"an arc of 720 degrees", planar + "1\n1\n1 1 100.0\n4 40 0.0 2.0 1.0 1.0 0.0 360.0\n",
       value_on_line(5, 8, "720.0"), 1,
       "line 5: boundary 1, segment 1: the arc sweeps 720 degrees (from 0 to 720), more than one full turn"},
      {"an interface through the sphere",
       axisymmetric + "2\n1 2\n0 1 100.0\n4 30 0.0 2.0 0.5 0.5 -90.0 90.0\n0 1 1.0 4.0\n2 20 1.0 0.5 3.5\n",
       value_on_line(7, 3, "0.3"), 1,
       "line 7: boundary 2, segment 1 and boundary 1, segment 1 cross: the point (0.3,"},
      {"a sphere tangent to the ground plane", axisymmetric + "1\n1\n0 1 100.0\n4 30 0.0 2.0 1.0 1.0 -90.0 90.0\n",
       value_on_line(5, 4, "1.0"), 1,
       "line 5: boundary 1, segment 1: element 0 of this conductor comes within 0 m of the grounded plane z = 0"},
      {"two coincident spheres meshed differently",
       axisymmetric + "2\n1 1\n0 1 100.0\n4 60 0.0 2.0 0.5 0.5 -90.0 90.0\n0 1 100.0\n4 61 0.0 4.0 0.5 0.5 -90.0 90.0\n",
       value_on_line(7, 4, "2.0"), 1, "line 7: boundary 2, segment 1 and boundary 1, segment 1"},
      {"crossing electrodes at 100 V and 0 V",
       planar + "2\n1 1\n1 1 100.0\n4 40 0.0 2.0 0.5 0.5 0.0 360.0\n1 1 0.0\n4 40 2.0 2.0 0.5 0.5 0.0 360.0\n",
       value_on_line(7, 3, "0.8"), 1, "line 7: boundary 2, segment 1 and boundary 1, segment 1 cross"},
      {"electrodes touching at a node",
       planar + "2\n1 1\n1 1 100.0\n4 40 0.0 2.0 0.5 0.5 0.0 360.0\n1 1 0.0\n4 40 2.0 2.0 0.5 0.5 180.0 540.0\n",
       value_on_line(7, 3, "1.0"), 1,
       "line 7: boundary 2, segment 1 and boundary 1, segment 1 are two conductors that meet"},
      {"a contour that folds back on itself", axisymmetric + "1\n2\n0 2 1.0 4.0\n2 10 0.5 1.0 2.0\n2 5 0.5 2.0 3.0\n",
       value_on_line(6, 5, "1.5"), 1, "line 6: boundary 1, segment 2 and boundary 1, segment 1 overlap"},
  };
  for (const ContourCase& c : cases) {
    for (const bool faulty : {false, true}) {
      ScratchDir dir;
      write_file(dir / "norvex.in", faulty ? file_changes::changed(c.valid, c.change) : c.valid);
      write_file(dir / "fnam.in", "b1s1 b1s2 b2s1 b2s2\n");
      const ProgramResult r = run_program(ferrinl_path(), {"-1"}, dir.path());
      if (!faulty) {
        EXPECT_EQ(r.status, 0) << c.name << " (valid form): " << r.err;
        EXPECT_EQ(r.err, "") << c.name << " (valid form)";
        continue;
      }
      EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
      EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
      // A refused problem is refused before solving; a warning is in the echo too.
      EXPECT_EQ(fs::exists(dir / "norvex.q"), c.status == 0) << c.name;
      if (c.status == 0) {
        const std::string warning = std::string(c.message).substr(std::string("Warning: ").size());
        EXPECT_NE(read_file(dir / "norvex.out").find("** Warning: " + warning), std::string::npos) << c.name;
      }
    }
  }
}

// Notes after the last boundary are the user's: only words that begin like a
// number are taken for a forgotten segment.
TEST(ContourChecks, notes_after_the_last_boundary_are_not_warned_about) {
  for (const char* notes : {"", "rod 1, written 2026\n", "# 3 segments\n"}) {
    ScratchDir dir;
    write_file(dir / "norvex.in", rod + notes);
    write_file(dir / "fnam.in", "b1s1 b1s2\n");
    const ProgramResult r = run_program(ferrinl_path(), {"-1"}, dir.path());
    EXPECT_EQ(r.status, 0) << notes << r.err;
    EXPECT_EQ(r.err, "") << notes;
  }
}

}  // namespace

namespace {

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// "ferrinl --check": the echo and the contours only, the plotting command
// on a sound geometry, the located message and status 1 on a faulty one.
TEST(ContourChecks, the_check_only_run_writes_the_echo_and_the_contours) {
  const struct {
    const char* name;
    std::string problem;
    int status;
    const char* text;  // on standard output for 0, standard error otherwise
  } cases[] = {
      {"sound", rod, 0, "tools/ferrin_plot.py . --contours"},
      {"arc off the line", file_changes::changed(rod_and_arc, file_changes::value_on_line(6, 4, "0.525")), 1,
       "line 6: boundary 1, segment 2: the arc starts at"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    write_file(dir / "norvex.in", c.problem);
    write_file(dir / "norvex.q", "stored charges of another problem\n");
    const ProgramResult r = run_program(ferrinl_path(), {"--check"}, dir.path());
    EXPECT_EQ(r.status, c.status) << c.name << r.err;
    EXPECT_NE((c.status == 0 ? r.out : r.err).find(c.text), std::string::npos) << c.name << r.out << r.err;
    std::set<std::string> written{"norvex.in", "norvex.q", "norvex.out", "norvex.con"};
    if (c.status == 0) written.insert("norvex.reg");  // the map of regions of sound contours
    EXPECT_EQ(names_in(dir.path()), written) << c.name;
    EXPECT_EQ(read_file(dir / "norvex.q"), "stored charges of another problem\n");
    EXPECT_NE(read_file(dir / "norvex.out").find("## Type of boundary  1"), std::string::npos) << c.name;
  }
}

}  // namespace
