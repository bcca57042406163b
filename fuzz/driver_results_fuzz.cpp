// Feeds arbitrary bytes to the driver's readers of the solver's result files
// "norvex.ernt", "norvex.etan", "norvex.ara" and "norvex.en" (the input split
// at each '|'), for fixed element and node ranges. Refusal with a message is
// expected for most inputs; a crash, a hang or a sanitizer report is a fault.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "driver/driver_error.h"
#include "driver/read_solver_results.h"

namespace {

namespace fs = std::filesystem;

struct PrivateDirectory {
  fs::path path;
  PrivateDirectory() : path(fs::temp_directory_path() / ("driver_results_fuzz_" + std::to_string(::getpid()))) {
    fs::create_directories(path);
    fs::current_path(path);
  }
  ~PrivateDirectory() {
    std::error_code ec;
    fs::current_path(path.parent_path(), ec);
    fs::remove_all(path, ec);
  }
};

std::vector<std::string> split_parts(std::string_view data) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = data.find('|', start);
    parts.emplace_back(data.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
    if (bar == std::string_view::npos) return parts;
    start = bar + 1;
  }
}

template <class Read>
void try_read(const char* name, const std::vector<std::string>& parts, std::size_t k, Read read) {
  if (k < parts.size()) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(parts[k].data(), static_cast<std::streamsize>(parts[k].size()));
  } else {
    std::error_code ec;
    fs::remove(name, ec);
  }
  try {
    read(name);
  } catch (const DriverError&) {
    // Bad content, reported with a message.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const PrivateDirectory directory;
  const std::vector<std::string> parts = split_parts(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::vector<int> first{11, 14}, last{12, 16};
  try_read("norvex.ernt", parts, 0, [](const char* n) { (void)read_stress_file(n); });
  try_read("norvex.etan", parts, 1, [&](const char* n) { (void)read_tangential_file(n, first, last); });
  try_read("norvex.ara", parts, 2, [](const char* n) { (void)read_value_column(n, 5, "node areas"); });
  try_read("norvex.en", parts, 3, [](const char* n) { (void)read_value_column(n, 5, "normal fields", "hint"); });
  return 0;
}
