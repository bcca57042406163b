#include "solver/run/preserve_and_wipe_files.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

#include "solver/run/protected_file_names.h"
#include "solver/run/run_error.h"
#include "solver/run/text_file.h"

namespace fs = std::filesystem;

namespace {

// Everything the solver and its field map write besides the stored results:
// the listings, the driver's read-back files and the post-processing files.
constexpr std::array<std::string_view, 15> solver_files = {
    "norvex.out", "norvex.con",     "norvex.en",  "norvex.ara", "norvex.etan",
    "norvex.ernt", "norvex.lin",    "norvex.eqp", "norvex.eqp_cfg", "norvex.fld",
    "norvex.eqf", "norvex.vec",     "norvex.map", "norvex.sum", "norvex.inc"};

// Removes a file or link of that name; a directory of that name is not the
// solver's. Errors are not examined: a failed delete leaves an old file,
// which the run then replaces or reports.
void remove_file(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  if (ec || !fs::exists(status) || fs::is_directory(status)) return;
  fs::remove(path, ec);
}

// The first 2 x boundaries words of "fnam.in", each at most 4096
// characters; fewer when the file ends sooner.
std::vector<std::string> table_names(const fs::path& file_name, std::size_t count) {
  std::vector<std::string> names;
  TextFile file = try_open_for_reading(file_name.string());
  if (!file) return names;
  std::string word;
  for (int c = std::fgetc(file.get()); names.size() < count; c = std::fgetc(file.get())) {
    if (c == EOF || std::isspace(c)) {
      if (!word.empty()) names.push_back(word);
      word.clear();
      if (c == EOF) break;
    } else {
      if (word.size() >= 4096) return {};
      word.push_back(char(c));
    }
  }
  return names;
}

}  // namespace

std::span<const std::string_view> wiped_file_names() { return solver_files; }

void preserve_and_wipe_files(const fs::path& directory) {
  if (!file_opens((directory / "norvex.in").string())) throw RunError("\nCan not open file norvex.in  !\n");
  if (!file_opens((directory / "norvex.con").string())) return;
  for (const std::string_view name : solver_files) remove_file(directory / name);
}

void wipe_boundary_tables(const ProblemModel& model, const fs::path& directory) {
  const int boundaries = model.last_boundary + 1;
  const std::vector<std::string> names = table_names(directory / "fnam.in", std::size_t(2 * boundaries));
  for (std::size_t k = 0; k < names.size(); ++k) {
    const int b = int(k / 2);
    const bool side2 = k % 2 == 1;
    if (side2 && model.boundary_type[b] != 2) continue;  // never written: may be any word, even a user's file
    const fs::path spelled(names[k]);
    if (spelled.has_parent_path() || spelled.is_absolute() || names[k] == "." || names[k] == "..") continue;
    if (!protected_file_replaced_by(names[k]).empty()) continue;
    remove_file(directory / spelled);
  }
}
