// Every entry of the solver goes through one run sequence: the command
// lines it refuses touch no file, and a fault that the contour check finds
// is refused with the same message whichever entry meets it (the run modes,
// --check, --estimate-error, --inception, the library's solve).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "solver/problem/parse_problem.h"
#include "solver/run/solve_compressed_system.h"
#include "solver/run/solve_in_directory.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace test_support;

// Every file of a directory (not recursive) with its contents.
std::map<std::string, std::string> contents_of(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) files[e.path().filename().string()] = read_file(e.path());
  return files;
}

struct CommandLineCase {
  std::vector<std::string> arguments;
  int status;
  bool usage;  // the usage text follows the message on the error stream
};

// A solved example with the user's own files beside it: a refused command
// line leaves every file as it was and adds none.
TEST(RunEntries, refused_command_lines_get_the_usage_and_touch_no_file) {
  const CommandLineCase cases[] = {
      {{"-1", "--no-such-option"}, 1, true},
      {{"3", "extra"}, 1, true},
      {{"-1", "-1"}, 1, true},
      {{"0", "0"}, 1, true},  // the driver's mode would wipe: refused before
      {{"0", "--check"}, 1, true},
      {{"--check", "--check"}, 1, true},
      {{"--estimate-error", "--fast"}, 1, true},
      {{"--inception", "air", "--pressure", "2", "--pressure", "3"}, 1, true},
      {{"--inception", "air", "--voltage", "3"}, 1, true},
      {{"-1", "--k", "9"}, 1, true},
      {{"--help", "extra"}, 1, true},
      {{"--version"}, 0, false},
      {{"--help"}, 0, false},
  };
  ScratchDir dir;
  for (const char* name : {"norvex.in", "fnam.in"})
    fs::copy_file(source_dir() / "examples" / "sphere_plane" / name, dir / name);
  ASSERT_EQ(run_program(ferrinl_path(), {"-1"}, dir.path()).status, 0);
  write_file(dir / "norvex.notes", "my notes\n");
  const auto before = contents_of(dir.path());
  for (const CommandLineCase& c : cases) {
    std::string shown;
    for (const std::string& a : c.arguments) shown += a + " ";
    const ProgramResult r = run_program(ferrinl_path(), c.arguments, dir.path());
    EXPECT_EQ(r.status, c.status) << shown << r.err;
    EXPECT_EQ(r.err.find("Usage: ferrinl RUN_MODE") != std::string::npos, c.usage) << shown << r.err;
    EXPECT_TRUE(contents_of(dir.path()) == before) << shown << ": a file changed";
  }
}

// Two planar electrodes, 100 V and 0 V, whose circles cross.
const std::string crossing_electrodes =
    "0 0 0 0.0\n2\n1 1\n1 1 100.0\n4 40 0.0 2.0 0.5 0.5 0.0 360.0\n1 1 0.0\n4 40 0.8 2.0 0.5 0.5 0.0 360.0\n";
const std::string crossing_names = "a1 a2 b1 b2\n";
const char* const crossing_fault = "line 7: boundary 2, segment 1 and boundary 1, segment 1 cross";

struct EntryCase {
  std::vector<std::string> arguments;
  const char* after_message;  // what the entry adds after the message ("" nothing)
};

TEST(RunEntries, crossing_electrodes_are_refused_alike_by_every_entry) {
  ScratchDir reference;
  write_file(reference / "norvex.in", crossing_electrodes);
  write_file(reference / "fnam.in", crossing_names);
  const ProgramResult solve = run_program(ferrinl_path(), {"-1"}, reference.path());
  ASSERT_EQ(solve.status, 1);
  ASSERT_NE(solve.err.find(crossing_fault), std::string::npos) << solve.err;
  const std::string message = solve.err;

  const EntryCase cases[] = {
      {{"--check"}, ""},
      {{"--estimate-error"}, "(in the solution of the given mesh for the error estimate)\n"},
      {{"--inception", "air"}, ""},
      {{"3"}, ""},  // a run mode on stored results checks the contours it draws
  };
  for (const EntryCase& c : cases) {
    ScratchDir dir;
    write_file(dir / "norvex.in", crossing_electrodes);
    write_file(dir / "fnam.in", crossing_names);
    const ProgramResult r = run_program(ferrinl_path(), c.arguments, dir.path());
    EXPECT_EQ(r.status, 1) << c.arguments.front();
    EXPECT_EQ(r.err, message + c.after_message) << c.arguments.front();
    // Nothing was solved: no charges, no summary.
    EXPECT_FALSE(fs::exists(dir / "norvex.q")) << c.arguments.front();
    EXPECT_FALSE(fs::exists(dir / "norvex.sum")) << c.arguments.front();
  }

  // The library's solving run: the same message (its ProblemError carries
  // the command line's text).
  ScratchDir library;
  try {
    solve_in_directory(crossing_electrodes, crossing_names, library.path(), 1);
    ADD_FAILURE() << "the library solved crossing electrodes";
  } catch (const RunError& e) {
    EXPECT_EQ(std::string(e.what()), message);
  }
}

// MemTotal of /proc/meminfo in bytes, 0 where it is not reported.
double total_memory_bytes() {
  double kib = 0.0;
  if (std::FILE* meminfo = std::fopen("/proc/meminfo", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, meminfo))
      if (std::sscanf(line, "MemTotal: %lf kB", &kib) == 1) break;
    std::fclose(meminfo);
  }
  return kib * 1024.0;
}

// A system far beyond the machine's memory is refused by the memory check
// of every entry, --check and both meshes of the error estimate included,
// before anything is solved: the dense matrix of 300001 nodes (1.3 TiB)
// where the dense solver is chosen, and, for --check, which checks for the
// automatic choice, the compressed form of a complex system of 999991 nodes
// (29.2 GiB; the node limit of the reader allows no larger one).
TEST(RunEntries, a_system_beyond_the_memory_is_refused_by_every_entry) {
  const std::string dense_huge = "2 1 0 0.0 50.0\n1\n1\n0 1 100.0 0.0\n4 300000 0.0 2.0 1.0 1.0 -90.0 90.0\n";
  const std::string compressed_huge = "2 1 0 0.0 50.0\n1\n1\n0 1 100.0 0.0\n4 999990 0.0 2.0 1.0 1.0 -90.0 90.0\n";
  const double compressed_bytes = double(compressed_solve_bytes(999990, SystemArithmetic::complex));
  const struct {
    std::vector<std::string> arguments;
    const std::string* problem;
    const char* message;
  } cases[] = {
      {{"-1", "--solver", "dense"}, &dense_huge, "the system of 300001 nodes needs 1341.1 GiB of memory for its matrix"},
      {{"--estimate-error", "--solver", "dense"}, &dense_huge,
       "the system of 300001 nodes needs 1341.1 GiB of memory for its matrix"},
      {{"--check"}, &compressed_huge, "the system of 999991 nodes needs 29.2 GiB of memory in compressed form"},
  };
  for (const auto& c : cases) {
    const std::string entry = c.arguments.front();
    if (c.problem == &compressed_huge && compressed_bytes < total_memory_bytes()) {
      std::printf("%s left out: this machine has room for the compressed system\n", entry.c_str());
      continue;
    }
    ScratchDir dir;
    write_file(dir / "norvex.in", *c.problem);
    write_file(dir / "fnam.in", "s1 s2\n");
    const ProgramResult r = run_program(ferrinl_path(), c.arguments, dir.path());
    EXPECT_EQ(r.status, 1) << entry;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << entry << ": " << r.err;
    EXPECT_FALSE(fs::exists(dir / "norvex.q")) << entry;
    EXPECT_FALSE(fs::exists(dir / "norvex.sum")) << entry;
  }
}

// Stored results of a problem since changed are refused by every entry that
// reads them, before it writes anything (the inception once worked on them
// and reported the old problem's inception with status 0).
TEST(RunEntries, stored_results_of_a_changed_problem_are_refused_by_every_entry_that_reads_them) {
  ScratchDir dir;
  for (const char* name : {"norvex.in", "fnam.in"})
    fs::copy_file(source_dir() / "examples" / "sphere_plane" / name, dir / name);
  ASSERT_EQ(run_program(ferrinl_path(), {"-1"}, dir.path()).status, 0);
  std::string problem = read_file(dir / "norvex.in");
  const std::size_t potential = problem.find("100.0");
  ASSERT_NE(potential, std::string::npos);
  write_file(dir / "norvex.in", problem.replace(potential, 5, "200.0"));
  const auto before = contents_of(dir.path());
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--inception", "air"}, {"7"}, {"1"}}) {
    const ProgramResult r = run_program(ferrinl_path(), arguments, dir.path(), "0 1.5\nn\n");
    EXPECT_EQ(r.status, 1) << arguments.front();
    EXPECT_NE(r.err.find("norvex.in has changed since the results were computed"), std::string::npos)
        << arguments.front() << ": " << r.err;
    EXPECT_TRUE(contents_of(dir.path()) == before) << arguments.front() << ": a file changed";
  }
}

// The error estimate solves: a problem that asks for stored results is
// refused right after reading, before any mesh is solved.
TEST(RunEntries, the_error_estimate_refuses_stored_results_before_solving) {
  ScratchDir dir;
  std::string problem = read_file(source_dir() / "examples" / "sphere_plane" / "norvex.in");
  problem[4] = '1';  // "0 1 0 ..." -> "0 1 1 ...": the stored-results flag
  ASSERT_EQ(problem.substr(0, 6), "0 1 1 ");
  write_file(dir / "norvex.in", problem);
  fs::copy_file(source_dir() / "examples" / "sphere_plane" / "fnam.in", dir / "fnam.in");
  const ProgramResult r = run_program(ferrinl_path(), {"--estimate-error"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("it asks for the stored results of an earlier run; the error estimate solves"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(dir / "norvex.sum"));
}

}  // namespace
