/*
 * Creates a locked temporary directory per owner and clears out those whose owner died. The
 * constructor first runs the cleanup for its prefix, then makes and locks its own directory; the
 * destructor undoes both. The cleanup relies on the name for the owner's process id and on the
 * lock for owners whose id cannot be seen from here.
 */
#include "solver/base/private_directory.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>  // mkdtemp
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "solver/base/run_error.h"

namespace fs = std::filesystem;

namespace {

fs::path temporary_root() {
  std::error_code ec;
  const fs::path temporary = fs::temp_directory_path(ec);
  return ec ? fs::path("/tmp") : temporary;
}

// The owner's process id in "PREFIX-PID-XXXXXX", or 0 when the name is not
// of that form (an earlier version's "PREFIX-XXXXXX", anyone else's).
pid_t owner_of(const std::string& name, const std::string& prefix) {
  const std::string head = prefix + "-";
  if (name.rfind(head, 0) != 0) return 0;
  const std::string rest = name.substr(head.size());
  const std::size_t dash = rest.find('-');
  // For "4711-aB3xYz" the dash is at 4 and the size is 11 = 4 + 7: digits, a dash and six
  // characters.
  if (dash == 0 || dash == std::string::npos || rest.find_first_not_of("0123456789") != dash ||
      rest.size() != dash + 7)
    return 0;
  errno = 0;
  const long pid = std::strtol(rest.c_str(), nullptr, 10);
  return errno == 0 && pid > 0 && pid <= 1L << 30 ? pid_t(pid) : 0;
}

// Gone: no process has the id, and nobody (a process of another process-id
// space) holds the directory's lock.
bool abandoned(const fs::path& path, pid_t owner) {
  if (owner == ::getpid()) return false;
  // Signal 0 only probes. A failure with EPERM means the process exists under another user, so
  // only ESRCH counts as gone.
  if (::kill(owner, 0) == 0 || errno != ESRCH) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  const bool ours = ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid();
  const bool unlocked = ours && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return unlocked;
}

}  // namespace

void remove_abandoned_private_directories(const std::string& prefix) {
  std::error_code ec;
  // Collected first, since removing entries during the iteration could disturb it.
  std::vector<fs::path> leftovers;
  for (const auto& entry : fs::directory_iterator(temporary_root(), ec)) {
    const pid_t owner = owner_of(entry.path().filename().string(), prefix);
    std::error_code kind;
    if (owner != 0 && entry.is_directory(kind) && !entry.is_symlink(kind) && abandoned(entry.path(), owner))
      leftovers.push_back(entry.path());
  }
  for (const fs::path& path : leftovers) fs::remove_all(path, ec);
}

PrivateDirectory::PrivateDirectory(const std::string& prefix, const std::string& purpose) {
  remove_abandoned_private_directories(prefix);
  std::string pattern = (temporary_root() / (prefix + "-" + std::to_string(::getpid()) + "-XXXXXX")).string();
  // mkdtemp writes the chosen name over the X's, so pattern holds the real path afterwards.
  if (::mkdtemp(pattern.data()) == nullptr)
    throw RunError("\nError: can not create a temporary directory for " + purpose + " in " +
                   fs::path(pattern).parent_path().string() + ": " + std::strerror(errno) + "\n");
  path_ = pattern;
  lock_fd_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lock_fd_ >= 0) ::flock(lock_fd_, LOCK_EX | LOCK_NB);
}

PrivateDirectory::~PrivateDirectory() {
  std::error_code ignored;
  // Removed while the lock is still held, so another run's cleanup does not take it for abandoned
  // meanwhile.
  fs::remove_all(path_, ignored);
  if (lock_fd_ >= 0) ::close(lock_fd_);
}
