// The driver holds the lock of its working directory for the whole series
// (a kernel flock on a descriptor of the directory itself, so it dies with
// the driver and no wipe can delete it). The solver runs it starts must not
// be refused by it: the descriptor stays open across the start, and its
// number goes to the solver in the environment variable
// FERRIN_DIRECTORY_LOCK_FD.
#pragma once

#include <string>

inline constexpr const char* directory_lock_variable = "FERRIN_DIRECTORY_LOCK_FD";

struct DriverDirectoryLock {
  int fd = -1;
  DriverDirectoryLock() = default;
  DriverDirectoryLock(DriverDirectoryLock&& other) noexcept : fd(other.fd) { other.fd = -1; }
  DriverDirectoryLock(const DriverDirectoryLock&) = delete;
  DriverDirectoryLock& operator=(const DriverDirectoryLock&) = delete;
  DriverDirectoryLock& operator=(DriverDirectoryLock&&) = delete;
  ~DriverDirectoryLock();
};

// Takes the lock of the current directory for the whole series.
//
// Returns the lock; its descriptor stays open across the solver starts.
// Throws DriverError "another run is working in this directory" when a
// solver or another driver holds the lock.
DriverDirectoryLock lock_driver_directory();
