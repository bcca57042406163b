// A write of the driver that fails (disk full, a directory in the way, no
// permission), or a solver run that fails to write, ends the driver with a
// message naming the file and status 1, never with a report of success;
// the user's files stay as they were.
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

std::string settings(int vol_iterate, int charge_iterate) {
  return "driver write failure run\n1\nnull 0\npoint 0\nain 0\nvol " + std::to_string(vol_iterate) +
         "\nnv 1\nb: 2\ncomponent 1\nvstep 1\nsur 0\nns 1\nr: 12 14\nsstep 1\ncharge " +
         std::to_string(charge_iterate) + "\nnc 1\nn: 12 16\nmax_it 2\ntol 1e-9\n";
}

void write_user_files(const fs::path& dir, int vol_iterate, int charge_iterate) {
  reliability::write_tiny_problem(dir);
  write_file(dir / "vferrin.in", settings(vol_iterate, charge_iterate));
  write_file(dir / "rho_vol.in", "0 1e14\n1000 1e12\n");
  write_file(dir / "rho_sur.in", "0 1e15\n5 1e13\n");
  write_file(dir / "rho_sur_pnt.in", "12 14 1e13\n");
}

TEST(DriverWriteFailures, a_failed_write_names_the_file_and_ends_with_status_1) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  struct Case {
    const char* name;
    int vol_iterate, charge_iterate;
    std::function<void(const fs::path&)> spoil;
    std::string message;
  };
  const auto link_to_full = [](const char* name) {
    return [name](const fs::path& dir) { fs::create_symlink("/dev/full", dir / name); };
  };
  const std::vector<Case> cases = {
      {"run-wide settings for the solver", 0, 1, link_to_full("v_norvex.itr"),
       "Error writing file v_norvex.itr: No space left"},
      {"accumulated charges for the next run", 0, 1, link_to_full("norvex.qin"),
       "Error writing file norvex.qin: No space left"},
      {"resistivity history is a directory", 1, 0,
       [](const fs::path& dir) { fs::create_directory(dir / "norvex.vol_it"); },
       "Can not open file norvex.vol_it for writing: Is a directory"},
      {"the solver's report is a directory", 0, 1, [](const fs::path& dir) { fs::create_directory(dir / "norvex.out"); },
       "Iteration 1 failed: the solver"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    write_user_files(dir.path(), c.vol_iterate, c.charge_iterate);
    c.spoil(dir.path());
    const auto before = reliability::user_files(dir.path());
    const ProgramResult r = run_program(VFERRIN_PATH, {}, dir.path());
    EXPECT_EQ(r.status, 1) << c.name << "\n" << r.out;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(reliability::user_files(dir.path()), before) << c.name;
  }
}

// The driver's progress and the solver's messages go to the console; on a
// full disk the series must not end as completed.
TEST(DriverWriteFailures, console_output_on_a_full_disk_fails_the_run) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  ScratchDir dir;
  write_user_files(dir.path(), 0, 1);
  reliability::ChildStreams streams;
  streams.output = "/dev/full";
  streams.error = dir / "stderr.txt";
  EXPECT_EQ(reliability::run_with_streams(VFERRIN_PATH, {}, dir.path(), streams), 1);
  EXPECT_NE(read_file(dir / "stderr.txt").find("No space left"), std::string::npos) << read_file(dir / "stderr.txt");
}

// Run as root, the driver is started as the user "nobody", for whom the
// permission bits hold.
TEST(DriverWriteFailures, a_directory_without_write_permission_stops_the_first_write) {
  ScratchDir dir, console;
  write_user_files(dir.path(), 0, 1);
  fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  const auto before = reliability::user_files(dir.path());
  reliability::ChildStreams streams;
  streams.error = console / "stderr.txt";
  streams.without_root = true;
  const int status = reliability::run_with_streams(VFERRIN_PATH, {}, dir.path(), streams);
  fs::permissions(dir.path(), fs::perms::owner_all);
  if (status == reliability::program_not_reachable)
    GTEST_SKIP() << "the build lies below a directory the unprivileged user may not enter";
  const std::string err = read_file(console / "stderr.txt");
  EXPECT_EQ(status, 1) << err;
  EXPECT_NE(err.find("Can not open file v_norvex.itr for writing: Permission denied"), std::string::npos) << err;
  EXPECT_EQ(reliability::user_files(dir.path()), before);
}

// Under a file-size limit (ulimit -f) the driver and the solver it starts
// ignore SIGXFSZ: a write beyond the limit fails and is named, and the
// driver ends with status 1 instead of being killed without a word.
TEST(DriverWriteFailures, a_file_size_limit_gives_the_write_error_and_status_1) {
  ScratchDir dir;
  write_user_files(dir.path(), 1, 0);
  RunOptions options;
  options.file_size_limit = 4 * 1024;  // ulimit -f 4
  const ProgramResult r = run_program(VFERRIN_PATH, {}, dir.path(), "", options);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_TRUE(r.err.find("File too large") != std::string::npos ||
              r.err.find("ended with exit status 1") != std::string::npos)
      << r.err;
}

}  // namespace

