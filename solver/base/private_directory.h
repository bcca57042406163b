// A directory of our own under the system's temporary directory, removed
// with everything in it when the guard goes (also when the work in it
// throws): where a run solves what nobody else may see half-written.
//
// Its name carries the process id of its owner, and the owner holds a lock
// on it while it lives, so that the directory of a run that was killed
// (and could not remove it) is told apart from one in use and removed by a
// later run (remove_abandoned_private_directories).
#pragma once

#include <filesystem>
#include <string>

class PrivateDirectory {
 public:
  // prefix names the directory ("ferrinl-estimate" gives
  // ".../ferrinl-estimate-PID-XXXXXX"); purpose completes the message of a
  // failure ("the error estimate"). Throws RunError when it cannot be made.
  PrivateDirectory(const std::string& prefix, const std::string& purpose);
  ~PrivateDirectory();
  PrivateDirectory(const PrivateDirectory&) = delete;
  PrivateDirectory& operator=(const PrivateDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  int lock_fd_ = -1;  // a descriptor of the directory, holding its lock
};

// Removes the private directories of a prefix that runs killed before they
// could remove them left under the system's temporary directory: those of
// this user whose owner's process is gone and whose lock nobody holds.
//
// Inputs:
//   prefix  as given to PrivateDirectory ("ferrinl-estimate")
void remove_abandoned_private_directories(const std::string& prefix);
