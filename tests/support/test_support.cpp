/*
 * Gives tests a scratch directory, a temporary change of the current directory, whole-file reading
 * and writing, and a way to run a program as a child process. A run feeds the child its input
 * while collecting both outputs through pipes, then reaps it and returns its status. Text moves as
 * unchanged bytes, and failures to set up or to open a file are thrown as runtime_error.
 */
#include "tests/support/test_support.h"

#include <fcntl.h>
#include <signal.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace test_support {

namespace fs = std::filesystem;

// create_directory returns false without an error when the name is already taken, so a clash with
// another test process just leads to the next attempt.
ScratchDir::ScratchDir() {
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = fs::temp_directory_path() / ("ferrin_test_" + std::to_string(rd()) + std::to_string(attempt));
    std::error_code ec;
    if (fs::create_directory(candidate, ec)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a scratch directory");
}

// A test may have taken away its own rights on the directory, so they are added back before the
// removal. The error_code overloads keep the destructor from throwing.
ScratchDir::~ScratchDir() {
  std::error_code ec;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

// The current directory belongs to the whole process, so threads share the change. Declared after
// a ScratchDir, this object is destroyed first and leaves the directory before it is removed.
WorkingDir::WorkingDir(const fs::path& dir) : previous_(fs::current_path()) { fs::current_path(dir); }
WorkingDir::~WorkingDir() {
  std::error_code ec;
  fs::current_path(previous_, ec);
}

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
  if (!f) throw std::runtime_error("cannot write " + path.string());
}

std::string read_file(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// "a\n\nb" gives "a", "" and "b": a final newline adds no extra line, and an empty file gives
// none.
std::vector<std::string> read_lines(const fs::path& path) {
  std::istringstream s(read_file(path));
  std::vector<std::string> lines;
  for (std::string line; std::getline(s, line);) lines.push_back(line);
  return lines;
}

ProgramResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                          const fs::path& directory, const std::string& input) {
  return run_program(program, arguments, directory, input, RunOptions{});
}

ProgramResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                          const fs::path& directory, const std::string& input, const RunOptions& options) {
  // A child that ends before reading all its input must not kill the test.
  signal(SIGPIPE, SIG_IGN);
  int in_pipe[2], out_pipe[2], err_pipe[2];
  // Close-on-exec: a program started at the same time from another thread
  // must not inherit this one's pipes (its reader would wait for both).
  if (pipe2(in_pipe, O_CLOEXEC) || pipe2(out_pipe, O_CLOEXEC) || pipe2(err_pipe, O_CLOEXEC))
    throw std::runtime_error("pipe failed");

  // Everything the child needs is made before the fork: between fork and
  // exec only calls that are safe in a child of a threaded process.
  const std::string child_directory = fs::absolute(directory).string();
  std::vector<std::string> argv_strings;
  argv_strings.push_back(program);
  argv_strings.insert(argv_strings.end(), arguments.begin(), arguments.end());
  // These pointers lead into argv_strings, which must not grow or change from here until the exec.
  std::vector<char*> argv;
  for (auto& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_strings;
  for (char** e = environ; e && *e; ++e) env_strings.emplace_back(*e);
  env_strings.insert(env_strings.end(), options.environment.begin(), options.environment.end());
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  const rlimit size_limit{rlim_t(options.file_size_limit), rlim_t(options.file_size_limit)};

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("cannot start " + program);
  if (pid == 0) {
    // dup2 leaves the new descriptors without close-on-exec, so 0, 1 and 2 survive the exec while
    // the pipe originals close. _exit skips the exit handlers and stdio buffers copied from the
    // parent.
    if (dup2(in_pipe[0], 0) < 0 || dup2(out_pipe[1], 1) < 0 || dup2(err_pipe[1], 2) < 0 ||
        chdir(child_directory.c_str()) != 0)
      _exit(127);
    // A negative limit leaves the inherited one. Soft and hard limit are equal; pipes are not
    // subject to it.
    if (options.file_size_limit >= 0 && setrlimit(RLIMIT_FSIZE, &size_limit) != 0) _exit(127);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  // While the parent held a write end of an output pipe, reading it would never reach end of file.
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(std::max(options.kill_after_seconds, 0.0));

  ProgramResult result;
  std::size_t written = 0;
  int in_fd = in_pipe[1];
  if (input.empty()) {
    close(in_fd);
    in_fd = -1;
  } else {
    // With a blocking write, a large input could stall the parent on a full pipe while the child
    // waits for its own output to be read.
    fcntl(in_fd, F_SETFL, O_NONBLOCK);
  }
  bool out_open = true, err_open = true, killed = false;
  char buffer[65536];
  while (out_open || err_open || in_fd >= 0) {
    pollfd fds[3];
    int n = 0;
    if (out_open) fds[n++] = {out_pipe[0], POLLIN, 0};
    if (err_open) fds[n++] = {err_pipe[0], POLLIN, 0};
    if (in_fd >= 0) fds[n++] = {in_fd, POLLOUT, 0};
    int timeout = -1;
    if (options.kill_after_seconds >= 0 && !killed) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      // A deadline already past gives 0, so poll returns at once; -1 waits without limit. After
      // the kill the loop goes on without a timeout to drain what is left in the pipes.
      timeout = int(std::max<long long>(left.count(), 0));
    }
    const int ready = poll(fds, n, timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (ready == 0 && options.kill_after_seconds >= 0 && !killed) {
      kill(pid, SIGKILL);
      killed = true;
      continue;
    }
    for (int i = 0; i < n; ++i) {
      // Any event counts, since a closed pipe may report only POLLHUP; the read then returns 0 and
      // ends that stream.
      if (!fds[i].revents) continue;
      if (fds[i].fd == in_fd) {
        const ssize_t w = write(in_fd, input.data() + written, input.size() - written);
        if (w > 0) written += std::size_t(w);
        // EAGAIN keeps the rest for the next round. An error such as EPIPE, from a child that
        // stopped reading, counts the input as finished so that the pipe is closed.
        if (w < 0 && errno != EAGAIN) written = input.size();
        if (written >= input.size()) {
          close(in_fd);
          in_fd = -1;
        }
        continue;
      }
      const ssize_t r = read(fds[i].fd, buffer, sizeof buffer);
      std::string& target = fds[i].fd == out_pipe[0] ? result.out : result.err;
      if (r > 0) {
        target.append(buffer, std::size_t(r));
      } else {
        if (fds[i].fd == out_pipe[0]) out_open = false; else err_open = false;
      }
    }
  }
  if (in_fd >= 0) close(in_fd);
  close(out_pipe[0]);
  close(err_pipe[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Exit code 3 gives 3, death by SIGKILL (9) gives 137. A 127 can also come from the child's
  // set-up or a failed exec.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::set<std::string> files_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

}  // namespace test_support

namespace test_support {

// The number is padded to three places and followed by a tab, so boundary 1 does not match 10 or
// 11. The first match counts; without one both parts are NaN, which fails every equality or
// tolerance check.
std::complex<double> listed_charge(const std::filesystem::path& dir, int boundary) {
  char marker[64];
  std::snprintf(marker, sizeof marker, "Charge on Boundary %3d\t=\t", boundary);
  const std::string out = read_file(dir / "norvex.out");
  const std::size_t at = out.find(marker);
  const double none = std::nan("");
  if (at == std::string::npos) return {none, none};
  std::istringstream in(out.substr(at + std::string(marker).size()));
  double re = none, im = none;
  in >> re >> im;
  return {re, im};
}

}  // namespace test_support
