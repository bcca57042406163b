/*
 * Finds the solver, runs it as a child process and turns each kind of failure into a text, with an
 * empty text for success. The argument and environment lists are built completely before the
 * start, and the driver's own environment stays unchanged. The call blocks until the child has
 * ended.
 */
#include "driver/run_solver_process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "driver/directory_lock.h"

extern char** environ;

namespace {

constexpr const char* kSolverName = "ferrinl";
constexpr const char* kSolverRunMode = "0";  // the solving run of a driven series

}  // namespace

std::string find_solver_program() {
  namespace fs = std::filesystem;
  std::error_code ec;
  // The link names the running binary whatever the current directory is. If it cannot be read, the
  // search falls through to the bare name.
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const fs::path beside = self.parent_path() / kSolverName;
    // Both tests are needed: a directory can also have execute permission.
    if (fs::is_regular_file(beside, ec) && ::access(beside.c_str(), X_OK) == 0) return beside.string();
  }
  return kSolverName;
}

std::string run_solver_process(const std::string& program, int lock_fd) {
  std::string name = program;
  std::string mode = kSolverRunMode;
  std::vector<char*> argv{name.data(), mode.data(), nullptr};
  // The driver's environment, with the number of its lock's descriptor.
  const std::string lock_entry = std::string(directory_lock_variable) + "=" + std::to_string(lock_fd);
  // The "=" makes the comparison cover the whole variable name, so a longer name that merely
  // starts the same is kept.
  const std::string prefix = std::string(directory_lock_variable) + "=";
  std::vector<std::string> entries;
  for (char** e = environ; e && *e; ++e)
    if (std::strncmp(*e, prefix.c_str(), prefix.size()) != 0) entries.emplace_back(*e);
  // An inherited entry has been dropped in either case, so without a lock the solver sees no old
  // descriptor number.
  if (lock_fd >= 0) entries.push_back(lock_entry);
  std::vector<char*> envp;
  // Pointers are taken only once entries is complete; adding to it later could move the strings
  // and leave them dangling.
  for (std::string& e : entries) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp searches PATH only for a bare name; a path is used as given.
  const int spawn_error = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data());
  if (spawn_error != 0)
    return "the solver " + program + " could not be started: " + std::strerror(spawn_error);

  int status = 0;
  // A signal handled by the driver can interrupt the wait, which is then simply repeated.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::string("waiting for the solver failed: ") + std::strerror(errno);
  }
  if (WIFEXITED(status)) {
    if (WEXITSTATUS(status) == 0) return "";
    return "the solver " + program + " ended with exit status " + std::to_string(WEXITSTATUS(status));
  }
  if (WIFSIGNALED(status))
    return "the solver " + program + " was ended by signal " + std::to_string(WTERMSIG(status));
  return "the solver " + program + " ended abnormally";
}
