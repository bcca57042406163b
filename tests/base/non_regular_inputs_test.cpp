// An input that is no regular file (a FIFO, which would hang the run in its
// first read; a socket) is refused at once with a message naming the file,
// before anything is read from it; the files of the directory stay as they
// were. (The driver's inputs: tests/driver/driver_unbounded_inputs_test.cpp.)
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/reliability_fixtures.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace test_support;

// A run that would hang is killed after this long (the refusal takes
// milliseconds; the bound below leaves room for a loaded machine).
constexpr double hang_seconds = 20.0;
constexpr double refusal_seconds = 3.0;

void make_fifo(const fs::path& path) {
  fs::remove(path);
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << std::strerror(errno);
}

void make_socket(const fs::path& path) {
  fs::remove(path);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.string().size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
  ::close(fd);
}

std::map<std::string, std::string> regular_files(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) files[e.path().filename().string()] = read_file(e.path());
  return files;
}

TEST(NonRegularInputs, a_fifo_or_a_socket_in_place_of_an_input_is_refused_at_once) {
  struct Case {
    const char* file;  // put in place of it
    std::string program;
    std::vector<std::string> arguments;
    const char* answers;
    bool socket;
  };
  const std::string map = FERRIN_FIELDMAP_PATH;
  const std::vector<Case> cases = {
      {"norvex.in", ferrinl_path(), {"-1"}, "", false},
      {"norvex.in", ferrinl_path(), {"--check"}, "", false},
      {"norvex.in", ferrinl_path(), {"0"}, "", false},
      {"norvex.in", ferrinl_path(), {"1"}, "0 0.5\nn\n", true},
      {"fnam.in", ferrinl_path(), {"-1"}, "", false},
      {"norvex.q", ferrinl_path(), {"1"}, "0 0.5\nn\n", false},
      {"norvex.rsl", ferrinl_path(), {"1"}, "0 0.5\nn\n", false},
      {"norvex.fpr", ferrinl_path(), {"1"}, "0 0.5\nn\n", false},
      {"norvex.rsl", ferrinl_path(), {"1"}, "0 0.5\nn\n", true},
      {"v_norvex.itr", ferrinl_path(), {"0"}, "", false},
      {"norvex.q", map, {".", "--grid", "2", "2"}, "", false},
  };
  for (const Case& c : cases) {
    const std::string what = c.program + " with " + (c.socket ? "a socket" : "a FIFO") + " as " + c.file;
    ScratchDir dir;
    reliability::write_tiny_problem(dir.path());
    ASSERT_EQ(run_program(ferrinl_path(), {"-1"}, dir.path()).status, 0);
    ASSERT_EQ(run_program(ferrinl_path(), {"2"}, dir.path(), "1\n0.0 0.6 1.5 0.6\n").status, 0);
    if (c.socket)
      make_socket(dir / c.file);
    else
      make_fifo(dir / c.file);
    const auto before = regular_files(dir.path());
    RunOptions options;
    options.kill_after_seconds = hang_seconds;
    const auto start = std::chrono::steady_clock::now();
    const ProgramResult r = run_program(c.program, c.arguments, dir.path(), c.answers, options);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.status, 1) << what << ": " << r.err;
    EXPECT_LT(seconds, refusal_seconds) << what;
    const std::string kind = c.socket ? " is a socket, not a regular file" : " is a FIFO (named pipe), not a regular file";
    EXPECT_NE(r.err.find(std::string(c.file) + kind), std::string::npos) << what << ": " << r.err;
    // The table names are read last, after the results (as when fnam.in is missing).
    if (std::string(c.file) != "fnam.in") {
      EXPECT_TRUE(regular_files(dir.path()) == before) << what << ": files changed";
    }
  }
}

}  // namespace
