// One run at a time per directory: a run that finds the directory's lock
// held ends with a message and status 1, touching nothing; two runs started
// together leave one complete set of results.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <map>
#include <string>

#include "tests/support/reliability_fixtures.h"
#include "tests/support/small_problems.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace test_support;

const std::string message = "another run is working in this directory";

std::map<std::string, std::string> contents(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) files[e.path().filename().string()] = read_file(e.path());
  return files;
}

// The lock as another run holds it: a descriptor of the directory, locked.
struct HeldLock {
  int fd;
  explicit HeldLock(const fs::path& dir) : fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  }
  ~HeldLock() { ::close(fd); }
};

TEST(DirectoryLock, a_run_in_a_locked_directory_is_refused_and_touches_nothing) {
  ScratchDir dir;
  reliability::write_tiny_problem(dir.path());
  ASSERT_EQ(run_program(ferrinl_path(), {"-1"}, dir.path()).status, 0);
  write_file(dir / "vferrin.in", "settings\n1\nnull 0\npoint 0\nain 0\nvol 0\nnv 1\nb: 2\ncomponent 1\nvstep 1\n"
                                 "sur 0\nns 1\nr: 0 0\nsstep 1\ncharge 0\nnc 1\nn: 0 0\nmax_it 1\ntol 1\n");
  const auto before = contents(dir.path());
  {
    const HeldLock lock(dir.path());
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"-1"}, {"0"}, {"3"}, {"--check"}}) {
      const ProgramResult r = run_program(ferrinl_path(), arguments, dir.path(), "1\n50\nn\n");
      EXPECT_EQ(r.status, 1) << arguments[0];
      EXPECT_NE(r.err.find(message), std::string::npos) << arguments[0] << ": " << r.err;
      EXPECT_EQ(contents(dir.path()), before) << arguments[0];
    }
    const ProgramResult driver = run_program(VFERRIN_PATH, {}, dir.path());
    EXPECT_EQ(driver.status, 1);
    EXPECT_NE(driver.err.find(message), std::string::npos) << driver.err;
    EXPECT_EQ(contents(dir.path()), before);
  }
  // The lock dies with its holder: the next run works.
  EXPECT_EQ(run_program(ferrinl_path(), {"-1"}, dir.path()).status, 0);
}

// A descriptor number in the environment that is not one of this directory
// (left from elsewhere) hands on nothing: the run takes the lock itself.
TEST(DirectoryLock, a_stray_handed_on_descriptor_is_ignored) {
  ScratchDir dir, other;
  reliability::write_tiny_problem(dir.path());
  for (const char* value : {"0", "999", "x", "-1"}) {
    const ProgramResult r =
        run_program("/usr/bin/env", {std::string("FERRIN_DIRECTORY_LOCK_FD=") + value, ferrinl_path(), "-1"}, dir.path());
    EXPECT_EQ(r.status, 0) << value << r.err;
  }
  const HeldLock lock(dir.path());
  const ProgramResult r = run_program("/usr/bin/env", {"FERRIN_DIRECTORY_LOCK_FD=0", ferrinl_path(), "-1"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
}

// Two solving runs started together: at most one works, the other says why;
// the results left are one run's, complete.
TEST(DirectoryLock, two_runs_at_once_leave_one_complete_result) {
  ScratchDir dir, alone;
  for (const fs::path& d : {dir.path(), alone.path()}) {
    write_file(d / "norvex.in", small_problems::sphere_above_plane(400));
    write_file(d / "fnam.in", "b1s1 b1s2\n");
  }
  ASSERT_EQ(run_program(ferrinl_path(), {"-1"}, alone.path()).status, 0);
  auto first = std::async(std::launch::async, [&] { return run_program(ferrinl_path(), {"-1"}, dir.path()); });
  auto second = std::async(std::launch::async, [&] { return run_program(ferrinl_path(), {"-1"}, dir.path()); });
  const ProgramResult a = first.get(), b = second.get();
  EXPECT_TRUE(a.status == 0 || b.status == 0) << a.err << b.err;
  for (const ProgramResult* r : {&a, &b})
    if (r->status != 0) {
      EXPECT_EQ(r->status, 1);
      EXPECT_NE(r->err.find(message), std::string::npos) << r->err;
    }
  for (const char* name : {"norvex.q", "norvex.rsl", "norvex.out", "b1s1"})
    EXPECT_EQ(read_file(dir / name), read_file(alone / name)) << name;
}

}  // namespace
