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
#include "fuzz/fuzz_support.h"

namespace {

namespace fs = std::filesystem;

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
  static const fuzz_support::PrivateDirectory directory("driver_results_fuzz");
  const std::vector<std::string> parts = fuzz_support::split_parts(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::vector<int> first{11, 14}, last{12, 16};
  try_read("norvex.ernt", parts, 0, [](const char* n) { (void)read_stress_file(n); });
  try_read("norvex.etan", parts, 1, [&](const char* n) { (void)read_tangential_file(n, first, last); });
  try_read("norvex.ara", parts, 2, [](const char* n) { (void)read_value_column(n, 5, "node areas"); });
  try_read("norvex.en", parts, 3, [](const char* n) { (void)read_value_column(n, 5, "normal fields", "hint"); });
  return 0;
}
