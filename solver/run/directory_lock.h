// One run at a time per directory: two runs writing the same files would
// interleave their reports and results. The lock is a kernel lock (flock) on
// a descriptor of the directory itself, which no wipe can delete and which
// dies with its holder, so a killed run never blocks the next.
//
// The iteration driver takes the lock for its whole series and starts the
// solver with the same command line ("ferrinl 0"); it hands its lock on by
// an inherited descriptor whose number is in the environment variable
// FERRIN_DIRECTORY_LOCK_FD. The solver accepts it only when it is a
// descriptor of the current directory that holds the lock.
#pragma once

inline constexpr const char* directory_lock_variable = "FERRIN_DIRECTORY_LOCK_FD";

// Held for the whole run; released when destroyed (or when the process
// ends). The destructor closes only a descriptor opened here.
struct DirectoryLock {
  int fd = -1;
  bool owned = false;  // opened here (closed on destruction), not inherited
  DirectoryLock() = default;
  DirectoryLock(DirectoryLock&& other) noexcept : fd(other.fd), owned(other.owned) { other.fd = -1; }
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  DirectoryLock& operator=(DirectoryLock&&) = delete;
  ~DirectoryLock();
};

// Takes the lock of the current directory, or the driver's handed-on lock
// (FERRIN_DIRECTORY_LOCK_FD).
//
// Returns the lock, held until it is destroyed.
// Throws RunError "another run is working in this directory" when another
// process holds it.
DirectoryLock lock_working_directory();
