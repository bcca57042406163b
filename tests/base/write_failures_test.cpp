// A write that fails (disk full, no permission, a directory in the way)
// ends the solver with a message naming the file and status 1; it is never
// reported as success, and the user's files stay as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/reliability_fixtures.h"
#include "tests/support/test_support.h"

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
// case's run then meets the obstacle. The stored results of the first run
// stay whole: every result file is replaced only once it is complete.
TEST(WriteFailures, a_failed_write_names_the_file_and_ends_with_status_1) {
  const auto directory_named = [](const char* name) {
    return [name](const fs::path& dir) {
      fs::remove(dir / name);
      fs::create_directory(dir / name);
    };
  };
  const auto nothing = [](const fs::path&) {};
  // A full disk: the program runs with a file-size limit of 1 KiB (SIGXFSZ
  // ignored, so a write beyond it fails with EFBIG, as on a full disk).
  const std::vector<std::string> full_disk = {"-c", "trap '' XFSZ; ulimit -f 2; exec \"$0\" \"$@\"", ferrinl_path()};
  const auto on_full_disk = [&](std::vector<std::string> arguments) {
    std::vector<std::string> words = full_disk;
    words.insert(words.end(), arguments.begin(), arguments.end());
    return words;
  };
  const std::vector<WriteFailure> cases = {
      {"solving run on a full disk", nothing, on_full_disk({"-1"}), "", "File too large"},
      {"field along lines on a full disk", nothing, on_full_disk({"2"}), "1\n0.0 0.6 1.5 0.6\n", "File too large"},
      {"results file is a directory", directory_named("norvex.rsl"), {"-1"}, "",
       "Can not open file norvex.rsl for writing: Is a directory"},
      {"report is a directory", directory_named("norvex.out"), {"-1"}, "",
       "Can not open file norvex.out for writing: Is a directory"},
      {"per-boundary table is a directory", directory_named("interface_side2"), {"7"}, "",
       "Can not open file interface_side2 for writing: Is a directory"},
      {"field vectors file is a directory", directory_named("norvex.vec"), {"4"}, "2.0 1.0 1 90.0\n",
       "norvex.vec"},
  };
  for (const WriteFailure& c : cases) {
    ScratchDir dir;
    write_tiny_problem(dir.path());
    ASSERT_EQ(run_program(ferrinl_path(), {"-1"}, dir.path()).status, 0) << c.name;
    const std::string charges = read_file(dir / "norvex.q"), results = read_file(dir / "norvex.rsl");
    c.spoil(dir.path());
    const auto before = user_files(dir.path());
    const bool shell = c.arguments.front() == "-c";
    const ProgramResult r = shell ? run_program("/bin/sh", c.arguments, dir.path(), c.answers)
                                  : run_program(ferrinl_path(), c.arguments, dir.path(), c.answers);
    EXPECT_EQ(r.status, 1) << c.name << "\n" << r.out;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
    if (shell) {
      EXPECT_NE(r.err.find("Error writing file "), std::string::npos) << c.name << ": " << r.err;
    }
    EXPECT_EQ(user_files(dir.path()), before) << c.name;
    if (fs::is_regular_file(dir / "norvex.rsl")) {
      EXPECT_EQ(read_file(dir / "norvex.q"), charges) << c.name;
      EXPECT_EQ(read_file(dir / "norvex.rsl"), results) << c.name;
    }
    for (const auto& e : fs::directory_iterator(dir.path()))
      EXPECT_EQ(e.path().filename().string().find(".ferrin-"), std::string::npos) << c.name << ": " << e.path();
  }
}

// A link in the place of an output, symbolic or hard, to a file in the
// directory or outside it: the run replaces the link with its own file and
// never writes through it, so the linked file stays as it was.
TEST(WriteFailures, links_in_the_way_are_replaced_never_followed) {
  const char* outputs[] = {"norvex.out", "norvex.con", "norvex.q", "norvex.rsl", "rod_side1", "norvex.fpr"};
  enum class Link { symbolic_inside, symbolic_outside, hard };
  for (const Link kind : {Link::symbolic_inside, Link::symbolic_outside, Link::hard})
    for (const char* name : outputs) {
      ScratchDir dir, elsewhere;
      write_tiny_problem(dir.path());
      const fs::path victim = (kind == Link::symbolic_outside ? elsewhere.path() : dir.path()) / "victim.txt";
      write_file(victim, "another user's file\n");
      if (kind == Link::hard)
        fs::create_hard_link(victim, dir / name);
      else
        fs::create_symlink(victim, dir / name);
      const ProgramResult r = run_program(ferrinl_path(), {"-1"}, dir.path());
      EXPECT_EQ(r.status, 0) << name << r.err;
      EXPECT_EQ(read_file(victim), "another user's file\n") << name << " link " << int(kind);
      EXPECT_FALSE(fs::is_symlink(dir / name)) << name;
      EXPECT_TRUE(fs::is_regular_file(dir / name)) << name;
      EXPECT_EQ(fs::hard_link_count(dir / name), 1u) << name;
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
// permission bits hold. The directory is empty but for the inputs, or holds
// the report of an earlier run in the way: the message gives the real
// cause, that of the creation or of the removal.
TEST(WriteFailures, a_directory_without_write_permission_stops_the_first_write) {
  for (const bool solved_before : {false, true}) {
    ScratchDir dir, console;
    write_tiny_problem(dir.path());
    if (solved_before) {
      ASSERT_EQ(run_program(ferrinl_path(), {"-1"}, dir.path()).status, 0);
    }
    const std::map<std::string, std::string> before = [&] {
      std::map<std::string, std::string> files;
      for (const std::string& name : files_in(dir.path())) files[name] = read_file(dir / name);
      return files;
    }();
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
    EXPECT_NE(err.find("Can not open file norvex.out for writing: Permission denied"), std::string::npos)
        << solved_before << ": " << err;
    for (const auto& [name, text] : before) EXPECT_EQ(read_file(dir / name), text) << name;
    EXPECT_EQ(files_in(dir.path()).size(), before.size());
  }
}

// A file-size limit kills a program that does not ignore SIGXFSZ without a
// word: the solver ignores it, so the write fails, is named, and the run
// ends with status 1 (no shell in between to ignore it for the program).
TEST(WriteFailures, a_file_size_limit_gives_the_write_error_and_status_1) {
  for (const char* mode : {"-1", "2"}) {
    ScratchDir dir;
    write_tiny_problem(dir.path());
    ASSERT_EQ(run_program(ferrinl_path(), {"-1"}, dir.path()).status, 0);
    RunOptions options;
    options.file_size_limit = 4 * 1024;  // ulimit -f 4
    const ProgramResult r = run_program(ferrinl_path(), {mode}, dir.path(), "1\n0.0 0.6 1.5 0.6\n", options);
    EXPECT_EQ(r.status, 1) << mode << ": " << r.err;
    EXPECT_NE(r.err.find("Error writing file "), std::string::npos) << mode << ": " << r.err;
    EXPECT_NE(r.err.find("File too large"), std::string::npos) << mode << ": " << r.err;
  }
}

}  // namespace
