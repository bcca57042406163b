#include "driver/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "driver/driver_error.h"

DriverDirectoryLock::~DriverDirectoryLock() {
  if (fd >= 0) ::close(fd);
}

DriverDirectoryLock lock_driver_directory() {
  DriverDirectoryLock lock;
  // Without O_CLOEXEC: the solver inherits the descriptor, and the lock with it.
  lock.fd = ::open(".", O_RDONLY | O_DIRECTORY);
  if (lock.fd < 0)
    throw DriverError(std::string("Error: the working directory cannot be opened: ") + std::strerror(errno) + "\n");
  while (::flock(lock.fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK)
      throw DriverError("Error: another run is working in this directory (a ferrinl or vferrin run holds its "
                        "lock); wait until it ends, or work in another directory.\n");
    break;  // a file system without locks: the series goes on unguarded
  }
  return lock;
}
