#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "solver/run/preserve_and_wipe_files.h"
#include "solver/base/run_error.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace test_support;

// The id of a process that has ended (and been waited for): no process has
// it now.
pid_t finished_process_id() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return pid;
}

// The content repeats the file name, so a kept file that was emptied or overwritten shows up when
// read back.
void make_files(const ScratchDir& dir, std::initializer_list<const char*> names) {
  for (const char* n : names) write_file(dir / n, std::string("content of ") + n);
}

// Only the solver's own files go, by name; the user's files that merely
// share the prefix stay.
TEST(PreserveAndWipe, deletes_the_solvers_own_files_by_name) {
  ScratchDir dir;
  make_files(dir, {"norvex.in", "norvex.q", "norvex.rsl", "norvex.qin", "norvex.fpr", "norvex.con", "norvex.out",
                   "norvex.en", "norvex.ara", "norvex.etan", "norvex.ernt", "norvex.lin", "norvex.eqp",
                   "norvex.eqp_cfg", "norvex.fld", "norvex.eqf", "norvex.vec", "norvex.map", "norvex.sum",
                   "norvex.inc", "norvex.lin_cfg", "norvex.eqp_end", "norvex.fld_end", "boun1s1", "boun1s2", "v_norvex.itr", "v_norvex.vol", "fnam.in", "vferrin.in",
                   "rho_vol.in", "other.txt", "norvex.in.bak", "norvex.notes", "norvex.qout", "bounds.txt"});
  preserve_and_wipe_files(dir.path());
  EXPECT_EQ(files_in(dir.path()),
            (std::set<std::string>{"norvex.in", "norvex.q", "norvex.rsl", "norvex.qin", "norvex.fpr",
                                   "norvex.en", "norvex.ara", "norvex.etan", "norvex.ernt", "v_norvex.itr", "v_norvex.vol", "fnam.in", "vferrin.in", "rho_vol.in",
                                   "other.txt", "norvex.in.bak", "norvex.notes", "norvex.qout", "bounds.txt",
                                   "boun1s1", "boun1s2"}));
  EXPECT_EQ(read_file(dir / "norvex.q"), "content of norvex.q");
  EXPECT_EQ(read_file(dir / "norvex.in"), "content of norvex.in");
}

TEST(PreserveAndWipe, without_contour_file_nothing_of_the_prefix_is_deleted) {
  ScratchDir dir;
  make_files(dir, {"norvex.in", "norvex.out", "norvex.en"});
  // The contour file is norvex.con; without it even norvex.out stays, which the first test sees
  // deleted.
  preserve_and_wipe_files(dir.path());
  EXPECT_EQ(files_in(dir.path()), (std::set<std::string>{"norvex.in", "norvex.out", "norvex.en"}));
}

// The exchange files the driver reads back stay until a successful run
// replaces them, or removes those it did not write this time.
TEST(PreserveAndWipe, exchange_files_the_run_did_not_write_go_at_its_end) {
  ScratchDir dir;
  make_files(dir, {"norvex.en", "norvex.ara", "norvex.etan", "norvex.ernt", "norvex.q"});
  IterationSettings settings;
  // With sur_iterate at 1 norvex.etan is kept, while the other three exchange files go.
  settings.sur_iterate = 1;
  remove_unwritten_exchange_files(settings, dir.path());
  EXPECT_EQ(files_in(dir.path()), (std::set<std::string>{"norvex.etan", "norvex.q"}));
}

// A run killed before renaming leaves its temporary file; the next driven
// run removes it, and only it: those of earlier versions (no writer's id)
// and those whose writer is gone, not those of a writer at work.
TEST(PreserveAndWipe, temporary_files_of_a_killed_run_go) {
  ScratchDir dir;
  const std::string gone = std::to_string(finished_process_id());
  const std::string alive = std::to_string(::getpid());
  make_files(dir, {"norvex.in", ".norvex.q.ferrin-AbC123", ".boun1s1.ferrin-x1y2z3", ".hidden", "norvex.q"});
  write_file(dir / (".norvex.rsl.ferrin-" + gone + "-Ab12Cd"), "half");
  write_file(dir / (".norvex.map.ferrin-" + alive + "-Ab12Cd"), "at work");
  preserve_and_wipe_files(dir.path());
  EXPECT_EQ(files_in(dir.path()),
            (std::set<std::string>{"norvex.in", ".hidden", "norvex.q", ".norvex.map.ferrin-" + alive + "-Ab12Cd"}));
}

TEST(PreserveAndWipe, missing_problem_file_fails_and_touches_nothing) {
  ScratchDir dir;
  // norvex.con is present, so both files would be lost if the wipe came before the check for
  // norvex.in.
  make_files(dir, {"norvex.con", "norvex.out"});
  EXPECT_THROW(preserve_and_wipe_files(dir.path()), RunError);
  EXPECT_EQ(files_in(dir.path()), (std::set<std::string>{"norvex.con", "norvex.out"}));
}

TEST(PreserveAndWipe, directories_with_the_prefix_are_left_alone) {
  ScratchDir dir;
  // norvex.con lets the wipe run; its absence afterwards proves that norvex.d survived a real
  // wipe, not a skipped one.
  make_files(dir, {"norvex.in", "norvex.con"});
  fs::create_directory(dir / "norvex.d");
  preserve_and_wipe_files(dir.path());
  EXPECT_TRUE(fs::is_directory(dir / "norvex.d"));
  EXPECT_FALSE(fs::exists(dir / "norvex.con"));
}

}  // namespace
