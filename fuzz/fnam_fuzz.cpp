// Feeds arbitrary bytes to a stored-results run as "fnam.in", the names of
// the per-boundary tables. A refusal with a message is expected for most
// inputs; a crash, a hang or a sanitizer report is a fault. Names with a
// directory part are skipped: the run would write outside the private
// directory.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/solver_run_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzz_fixture::SolvedProblemDirectory directory;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (text.find('/') != std::string_view::npos) return 0;
  directory.reset({{"fnam.in", std::string(text)}});
  // Above 0 but not an option: stored results, reports and tables only.
  run_solver({"7"});
  return 0;
}
