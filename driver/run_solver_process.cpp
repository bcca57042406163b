#include "driver/run_solver_process.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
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
  const std::string prefix = std::string(directory_lock_variable) + "=";
  std::vector<std::string> entries;
  for (char** e = environ; e && *e; ++e)
    if (std::strncmp(*e, prefix.c_str(), prefix.size()) != 0) entries.emplace_back(*e);
  if (lock_fd >= 0) entries.push_back(lock_entry);
  std::vector<char*> envp;
  for (std::string& e : entries) envp.push_back(e.data());
  envp.push_back(nullptr);
  // Started by fork and exec rather than posix_spawn, to arrange in between
  // that the solver dies with the driver: a killed driver must not leave a
  // solver working (and holding the directory's lock) in its name. A pipe
  // closed on exec carries the reason of a failed start back.
  int report[2] = {-1, -1};
  if (::pipe2(report, O_CLOEXEC) != 0)
    return std::string("the solver ") + program + " could not be started: " + std::strerror(errno);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    const int error = errno;
    ::close(report[0]);
    ::close(report[1]);
    return "the solver " + program + " could not be started: " + std::strerror(error);
  }
  if (pid == 0) {
    ::close(report[0]);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A driver that died before the line above sent no signal.
    if (::getppid() != parent) ::_exit(127);
    // execvpe searches PATH only for a bare name; a path is used as given.
    ::execvpe(program.c_str(), argv.data(), envp.data());
    const int error = errno;
    ssize_t ignored = ::write(report[1], &error, sizeof error);
    (void)ignored;
    ::_exit(127);
  }
  ::close(report[1]);
  int spawn_error = 0;
  ssize_t got = 0;
  while ((got = ::read(report[0], &spawn_error, sizeof spawn_error)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  if (got == ssize_t(sizeof spawn_error)) {
    int ignored = 0;
    while (::waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
    }
    return "the solver " + program + " could not be started: " + std::strerror(spawn_error);
  }

  int status = 0;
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
