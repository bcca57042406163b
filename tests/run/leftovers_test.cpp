// No work outlives its run: a killed error estimate takes its child with it,
// the next run in the directory is not blocked, and the private directory
// and the temporary files a killed run left are removed by the next solving
// run, but never those of a writer at work. A driven run typed by hand
// without the driver's files deletes nothing.
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/small_problems.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace test_support;

// Processes whose working directory lies below `root`.
std::vector<int> processes_working_below(const fs::path& root) {
  std::vector<int> found;
  const std::string prefix = fs::canonical(root).string();
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code gone;
    const fs::path cwd = fs::read_symlink(entry.path() / "cwd", gone);
    if (!gone && cwd.string().rfind(prefix, 0) == 0) found.push_back(std::stoi(name));
  }
  return found;
}

// The error estimate of a problem of some seconds, killed while its child
// solves: the child dies with it, the next solving run in the directory is
// not refused, and it removes the estimate's private directory.
TEST(Leftovers, a_killed_error_estimate_leaves_no_work_and_no_directory) {
  ScratchDir dir, temporary;
  // On one thread the given mesh alone takes some seconds: the child is
  // solving when its parent is killed, and would go on for seconds.
  write_file(dir / "norvex.in", small_problems::sphere_above_plane(3000));
  write_file(dir / "fnam.in", "b1s1 b1s2\n");
  RunOptions options;
  options.environment = {"TMPDIR=" + temporary.path().string(), "FERRIN_THREADS=1"};
  options.kill_after_seconds = 0.5;
  const ProgramResult killed = run_program(ferrinl_path(), {"--estimate-error"}, dir.path(), "", options);
  ASSERT_EQ(killed.status, 128 + 9) << "the estimate ended before the kill: " << killed.err;
  // The child is sent SIGKILL as its parent ends; a moment for it to go.
  for (int k = 0; k < 10 && !processes_working_below(temporary.path()).empty(); ++k)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(processes_working_below(temporary.path()), std::vector<int>{}) << "the estimate's child goes on";
  EXPECT_FALSE(files_in(temporary.path()).empty()) << "the killed estimate had no private directory to leave";

  RunOptions next;
  next.environment = options.environment;
  write_file(dir / "norvex.in", small_problems::sphere_above_plane(30));
  const ProgramResult r = run_program(ferrinl_path(), {"-1"}, dir.path(), "", next);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(files_in(temporary.path()), std::set<std::string>{}) << "the private directory was left";
}

// The temporary files of outputs: a solving run removes those whose writer
// is gone (no process of its id, no lock on the file), and keeps those of a
// writer at work (the field map writes beside the solver without the
// directory's lock) and those of an earlier version, which carry no id.
TEST(Leftovers, a_solving_run_removes_the_temporary_files_whose_writer_is_gone) {
  ScratchDir dir;
  write_file(dir / "norvex.in", small_problems::sphere_above_plane(30));
  write_file(dir / "fnam.in", "b1s1 b1s2\n");
  // A run killed right before it put norvex.q in place.
  RunOptions kill;
  kill.environment = {"FERRIN_TEST_KILL_AT=before:norvex.q"};
  ASSERT_EQ(run_program(ferrinl_path(), {"-1"}, dir.path(), "", kill).status, 128 + 9);
  std::string killed_writer;
  for (const std::string& name : files_in(dir.path()))
    if (name.rfind(".norvex.q.ferrin-", 0) == 0) killed_writer = name;
  ASSERT_NE(killed_writer, "") << "the killed run left no temporary file";
  const std::string alive = ".norvex.map.ferrin-" + std::to_string(::getpid()) + "-Xy12Zw";
  const std::string earlier = ".norvex.lin.ferrin-Xy12Zw";
  // A writer of another process-id space: its id means nothing here, its lock does.
  const std::string locked = ".norvex.vec.ferrin-999999999-Xy12Zw";
  for (const std::string& name : {alive, earlier, locked}) write_file(dir / name, "at work");
  const int lock = ::open((dir / locked).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);

  const ProgramResult r = run_program(ferrinl_path(), {"-1"}, dir.path());
  ::close(lock);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::set<std::string> files = files_in(dir.path());
  EXPECT_EQ(files.count(killed_writer), 0u);
  EXPECT_EQ(files.count(alive), 1u);
  EXPECT_EQ(files.count(earlier), 1u);
  EXPECT_EQ(files.count(locked), 1u);
}

// "ferrinl 0" typed by hand, without the driver's files: it reads every
// hand-over file before it deletes anything, so it fails naming the first
// one and the listings and option files of the earlier run stay.
TEST(Leftovers, a_driven_run_without_the_drivers_files_deletes_nothing) {
  ScratchDir dir;
  write_file(dir / "norvex.in", small_problems::sphere_above_plane(30));
  write_file(dir / "fnam.in", "b1s1 b1s2\n");
  ASSERT_EQ(run_program(ferrinl_path(), {"-1"}, dir.path()).status, 0);
  ASSERT_EQ(run_program(ferrinl_path(), {"3"}, dir.path(), "1\n50\nn\nn\n").status, 0);
  std::map<std::string, std::string> before;
  for (const std::string& name : files_in(dir.path())) before[name] = read_file(dir / name);
  ASSERT_TRUE(before.count("norvex.eqp") && before.count("norvex.eqp_end"));
  // Every hand-over file but one, by turns: the run names the missing one.
  const std::vector<std::pair<std::string, std::string>> handover = {
      {"v_norvex.itr", "0\n"}, {"v_norvex.null", "0\n"}, {"v_norvex.vin", "0\n"},
      {"v_norvex.sin", "0\n0\n"}, {"v_norvex.nin", "0\n"}, {"v_norvex.ain", "1\n"}, {"norvex.qin", ""}};
  for (std::size_t missing = 0; missing <= handover.size(); ++missing) {
    for (std::size_t k = 0; k < handover.size(); ++k)
      if (k < missing) write_file(dir / handover[k].first, handover[k].second);
    const ProgramResult r = run_program(ferrinl_path(), {"0"}, dir.path());
    if (missing == handover.size()) {
      // All there (norvex.qin empty: no accumulated charge): the run solves.
      EXPECT_EQ(r.status, 0) << r.err;
      break;
    }
    EXPECT_EQ(r.status, 1) << handover[missing].first;
    EXPECT_NE(r.err.find("Can not open file " + handover[missing].first + " for reading"), std::string::npos)
        << r.err;
    for (const auto& [name, text] : before) EXPECT_EQ(read_file(dir / name), text) << handover[missing].first << ": " << name;
    for (std::size_t k = 0; k < missing; ++k) fs::remove(dir / handover[k].first);
  }
  // The solving run cleared the option files of the earlier run, these too.
  for (const char* stale : {"norvex.eqp", "norvex.eqp_cfg", "norvex.eqp_end"})
    EXPECT_FALSE(fs::exists(dir / stale)) << stale;
}

}  // namespace
