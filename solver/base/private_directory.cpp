/*
 * Ties a uniquely named temporary directory to the life of an object.
 */
#include "solver/base/private_directory.h"

#include <stdlib.h>  // mkdtemp

#include <cerrno>
#include <cstring>
#include <system_error>

#include "solver/base/run_error.h"

namespace fs = std::filesystem;

PrivateDirectory::PrivateDirectory(const std::string& prefix, const std::string& purpose) {
  std::error_code ec;
  const fs::path temporary = fs::temp_directory_path(ec);
  std::string pattern = ((ec ? fs::path("/tmp") : temporary) / (prefix + "-XXXXXX")).string();
  // mkdtemp replaces the six X characters in place, so pattern holds the real name afterwards.
  if (::mkdtemp(pattern.data()) == nullptr)
    throw RunError("\nError: can not create a temporary directory for " + purpose + " in " +
                   fs::path(pattern).parent_path().string() + ": " + std::strerror(errno) + "\n");
  path_ = pattern;
}

PrivateDirectory::~PrivateDirectory() {
  // With an error code, a failed removal is reported there instead of thrown from the destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}
