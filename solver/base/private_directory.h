// A directory of our own under the system's temporary directory, removed
// with everything in it when the guard goes (also when the work in it
// throws): where a run solves what nobody else may see half-written.
#pragma once

#include <filesystem>
#include <string>

class PrivateDirectory {
 public:
  // prefix names the directory ("ferrinl-estimate" gives
  // ".../ferrinl-estimate-XXXXXX"); purpose completes the message of a
  // failure ("the error estimate"). Throws RunError when it cannot be made.
  PrivateDirectory(const std::string& prefix, const std::string& purpose);
  ~PrivateDirectory();
  PrivateDirectory(const PrivateDirectory&) = delete;
  PrivateDirectory& operator=(const PrivateDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};
