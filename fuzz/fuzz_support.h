// Pieces every fuzz target shares: a private working directory for the
// readers that work in the current directory, and the split of one fuzz
// input into the contents of several files.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace fuzz_support {

// The current directory for the whole process, removed when it ends
// normally. name tells the directories of the targets apart.
struct PrivateDirectory {
  std::filesystem::path path;
  explicit PrivateDirectory(const std::string& name, bool silence_console = false)
      : path(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(path);
    std::filesystem::current_path(path);
    // A program's console output would drown the fuzzer's report.
    if (silence_console && !std::freopen("/dev/null", "w", stdout)) std::abort();
  }
  ~PrivateDirectory() {
    std::error_code ec;
    std::filesystem::current_path(path.parent_path(), ec);
    std::filesystem::remove_all(path, ec);
  }
  PrivateDirectory(const PrivateDirectory&) = delete;
  PrivateDirectory& operator=(const PrivateDirectory&) = delete;
};

// Splits a fuzz input into the contents of several files at each '|'.
// Missing trailing parts are absent files.
inline std::vector<std::string> split_parts(std::string_view data) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = data.find('|', start);
    parts.emplace_back(data.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return parts;
}

}  // namespace fuzz_support
