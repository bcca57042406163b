#include "solver/run/preserve_and_wipe_files.h"

#include <array>
#include <string>
#include <string_view>
#include <system_error>

#include "solver/run/run_error.h"
#include "solver/run/text_file.h"

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 4> kept_files = {"norvex.in", "norvex.q", "norvex.rsl", "norvex.qin"};

bool is_kept(const std::string& name) {
  for (auto k : kept_files)
    if (name == k) return true;
  return false;
}

// Deletes every regular file (or link) in the directory whose name starts
// with prefix, except the kept files. Errors are not examined, as a failed
// delete only leaves an old file behind.
void delete_with_prefix(const fs::path& directory, std::string_view prefix) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(directory, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.compare(0, prefix.size(), prefix) != 0 || is_kept(name)) continue;
    std::error_code type_ec;
    if (entry.is_directory(type_ec) && !entry.is_symlink(type_ec)) continue;
    std::error_code remove_ec;
    fs::remove(entry.path(), remove_ec);
  }
}

}  // namespace

void preserve_and_wipe_files(const fs::path& directory) {
  const auto path_of = [&](const char* name) { return (directory / name).string(); };
  if (!file_opens(path_of("norvex.in")))
    throw RunError("\nCan not open file norvex.in  !\n");
  if (file_opens(path_of("boun1s1"))) delete_with_prefix(directory, "boun");
  // "norvex.con" is written by every run of the problem reader: without it
  // the directory holds no earlier run, and nothing is deleted.
  if (file_opens(path_of("norvex.con"))) delete_with_prefix(directory, "norvex.");
}
