#include "solver/run/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "solver/base/run_error.h"

namespace {

[[noreturn]] void another_run() {
  throw RunError("\nError: another run is working in this directory (a ferrinl or vferrin run holds its lock); "
                 "wait until it ends, or work in another directory.\n");
}

bool same_directory(int fd, const struct stat& here) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_dev == here.st_dev && st.st_ino == here.st_ino;
}

// The descriptor the driver handed on, or -1 when there is none of this
// directory (a stale variable from another directory is ignored).
int inherited_descriptor(const struct stat& here) {
  const char* text = std::getenv(directory_lock_variable);
  if (text == nullptr || *text == '\0') return -1;
  char* end = nullptr;
  errno = 0;
  const long fd = std::strtol(text, &end, 10);
  if (*end != '\0' || errno != 0 || fd < 0 || fd > 1 << 20) return -1;
  return same_directory(int(fd), here) ? int(fd) : -1;
}

}  // namespace

DirectoryLock::~DirectoryLock() {
  if (fd >= 0 && owned) ::close(fd);
}

DirectoryLock lock_working_directory() {
  struct stat here {};
  if (::stat(".", &here) != 0)
    throw RunError(std::string("\nError: the working directory cannot be examined: ") + std::strerror(errno) + "\n");
  DirectoryLock lock;
  const int inherited = inherited_descriptor(here);
  if (inherited >= 0) {
    // The driver's own open description holds the lock: taking it again
    // through it succeeds; held by anyone else, it fails.
    if (::flock(inherited, LOCK_EX | LOCK_NB) != 0) another_run();
    lock.fd = inherited;
    return lock;
  }
  lock.fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lock.fd < 0)
    throw RunError(std::string("\nError: the working directory cannot be opened: ") + std::strerror(errno) + "\n");
  lock.owned = true;
  while (::flock(lock.fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) another_run();
    break;  // a file system without locks: the run goes on unguarded
  }
  return lock;
}
