// A write that fails (disk full, no permission, a directory in the way)
// ends the solver with a message naming the file and status 1; it is never
// reported as success, and the user's files stay as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/reliability_fixtures.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace test_support;
using reliability::tiny_names;
using reliability::user_files;
using reliability::write_tiny_problem;

bool dev_full_available() { return fs::exists("/dev/full"); }

struct WriteFailure {
  const char* name;
  std::function<void(const fs::path&)> spoil;  // puts the obstacle in place
  std::vector<std::string> arguments;
  std::string answers;  // console input
  std::string message;  // expected on the error stream
};

// Runs every case twice over: a solving run creates the stored results, the
// case's run then meets the obstacle.
TEST(WriteFailures, a_failed_write_names_the_file_and_ends_with_status_1) {
  if (!dev_full_available()) GTEST_SKIP() << "no /dev/full on this system";
  const auto link_to_full = [](const char* name) {
    return [name](const fs::path& dir) {
      fs::remove(dir / name);
      fs::create_symlink("/dev/full", dir / name);
    };
  };
  const auto directory_named = [](const char* name) {
    return [name](const fs::path& dir) {
      fs::remove(dir / name);
      fs::create_directory(dir / name);
    };
  };
  const std::vector<WriteFailure> cases = {
      {"report on a full disk", link_to_full("norvex.out"), {"-1"}, "", "Error writing file norvex.out: No space left"},
      {"contour table on a full disk", link_to_full("norvex.con"), {"-1"}, "",
       "Error writing file norvex.con: No space left"},
      {"charge file on a full disk", link_to_full("norvex.q"), {"-1"}, "", "Error writing file norvex.q: No space left"},
      {"results file is a directory", directory_named("norvex.rsl"), {"-1"}, "",
       "Can not open file norvex.rsl for writing: Is a directory"},
      {"per-boundary table on a full disk",
       [](const fs::path& dir) { write_file(dir / "fnam.in", "rod_side1 rod_side2 /dev/full interface_side2\n"); },
       {"-1"}, "", "Error writing file /dev/full: No space left"},
      {"per-boundary table is a directory", directory_named("interface_side2"), {"7"}, "",
       "Can not open file interface_side2 for writing: Is a directory"},
      {"field along lines on a full disk", link_to_full("norvex.lin"), {"2"}, "1\n0.0 0.6 1.5 0.6\n",
       "Error writing file norvex.lin: No space left"},
      {"field line on a full disk", link_to_full("norvex.fld"), {"6"}, "0.5 1.5\n",
       "Error writing file norvex.fld: No space left"},
      {"field vectors file is a directory", directory_named("norvex.vec"), {"4"}, "2.0 1.0 1 90.0\n",
       "norvex.vec"},
  };
  for (const WriteFailure& c : cases) {
    ScratchDir dir;
    write_tiny_problem(dir.path());
    ASSERT_EQ(run_program(ferrinl_path(), {"-1"}, dir.path()).status, 0) << c.name;
    c.spoil(dir.path());
    const auto before = user_files(dir.path());
    const ProgramResult r = run_program(ferrinl_path(), c.arguments, dir.path(), c.answers);
    EXPECT_EQ(r.status, 1) << c.name << "\n" << r.out;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(user_files(dir.path()), before) << c.name;
  }
}

// The answers of the typed-in point dialogue go to the console: redirected
// to a full disk they are lost, and the run must not end as completed.
TEST(WriteFailures, console_output_on_a_full_disk_fails_the_run) {
  if (!dev_full_available()) GTEST_SKIP() << "no /dev/full on this system";
  ScratchDir dir;
  write_tiny_problem(dir.path());
  ASSERT_EQ(run_program(ferrinl_path(), {"-1"}, dir.path()).status, 0);
  write_file(dir / "answers.txt", "0.5 1.0\n1.2 0.8\n");
  reliability::ChildStreams streams;
  streams.input = dir / "answers.txt";
  streams.output = "/dev/full";
  streams.error = dir / "stderr.txt";
  EXPECT_EQ(reliability::run_with_streams(ferrinl_path(), {"1"}, dir.path(), streams), 1);
  EXPECT_NE(read_file(dir / "stderr.txt").find("Error writing the console output (standard output): "),
            std::string::npos)
      << read_file(dir / "stderr.txt");
}

// Run as root, the program is started as the user "nobody", for whom the
// permission bits hold.
TEST(WriteFailures, a_directory_without_write_permission_stops_the_first_write) {
  ScratchDir dir, console;
  write_tiny_problem(dir.path());
  fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  reliability::ChildStreams streams;
  streams.error = console / "stderr.txt";
  streams.without_root = true;
  const int status = reliability::run_with_streams(ferrinl_path(), {"-1"}, dir.path(), streams);
  fs::permissions(dir.path(), fs::perms::owner_all);
  if (status == reliability::program_not_reachable)
    GTEST_SKIP() << "the build lies below a directory the unprivileged user may not enter";
  const std::string err = read_file(console / "stderr.txt");
  EXPECT_EQ(status, 1) << err;
  EXPECT_NE(err.find("Can not open file norvex.out for writing: Permission denied"), std::string::npos) << err;
  EXPECT_EQ(read_file(dir / "fnam.in"), tiny_names);
  EXPECT_FALSE(fs::exists(dir / "norvex.out"));
}

}  // namespace
