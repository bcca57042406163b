// Helpers of the tests of failing writes, kept inputs and killed runs, on
// the tiny problem of small_problems.h (a rod electrode above a resistive
// dielectric interface, 20 nodes, solved in milliseconds; boundary 1 a
// conductor with one table, boundary 2 an interface with two).
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/small_problems.h"
#include "tests/support/test_support.h"

namespace reliability {

using small_problems::tiny_problem;

inline constexpr const char* tiny_names = "rod_side1 rod_side2 interface_side1 interface_side2\n";

// The files a user writes; no run of either program may change them.
inline constexpr std::array<const char*, 6> user_file_names = {"norvex.in",  "fnam.in",    "vferrin.in",
                                                               "rho_vol.in", "rho_sur.in", "rho_sur_pnt.in"};

// Every user file present in dir, by name, with its contents.
inline std::map<std::string, std::string> user_files(const std::filesystem::path& dir) {
  std::map<std::string, std::string> files;
  for (const char* name : user_file_names)
    if (std::filesystem::exists(dir / name)) files[name] = test_support::read_file(dir / name);
  return files;
}

inline void write_tiny_problem(const std::filesystem::path& dir) {
  test_support::write_file(dir / "norvex.in", tiny_problem);
  test_support::write_file(dir / "fnam.in", tiny_names);
}

// Where a program run by run_with_streams reads and writes its console.
struct ChildStreams {
  std::filesystem::path input = "/dev/null";   // standard input
  std::filesystem::path output = "/dev/null";  // standard output (e.g. "/dev/full")
  std::filesystem::path error;                 // standard error, created anew
  // Run as the unprivileged user "nobody" (uid and gid 65534) when the tests
  // run as root, so that permission bits apply.
  bool without_root = false;
};

// Exit status of run_with_streams when the program may not be executed by
// the unprivileged user (a parent directory closed to others).
inline constexpr int program_not_reachable = 126;

// Runs program with arguments in dir with the given console streams (paths
// opened before the program starts, so they may lie outside dir). Returns
// the exit status, -1 if it could not be run or was ended by a signal.
inline int run_with_streams(const std::string& program, const std::vector<std::string>& arguments,
                            const std::filesystem::path& dir, const ChildStreams& streams) {
  constexpr uid_t nobody = 65534;
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const int in = ::open(streams.input.c_str(), O_RDONLY);
    const int out = ::open(streams.output.c_str(), O_WRONLY);
    const int err = ::open(streams.error.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || ::chdir(dir.c_str()) != 0) ::_exit(127);
    if (streams.without_root && ::geteuid() == 0 && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execv(program.c_str(), argv.data());
    // A checkout below a directory that "nobody" may not enter cannot be
    // run as that user: say so apart from other failures.
    ::_exit(errno == EACCES ? program_not_reachable : 127);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace reliability
