// Feeds arbitrary bytes to a stored-results run as "norvex.q" and
// "norvex.rsl" (the two parts of the input, split at the first '|'; without
// a '|' the results file is absent). Refusal with a message is expected for
// most inputs; a crash, a hang or a sanitizer report is a fault.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/solver_run_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzz_fixture::SolvedProblemDirectory directory;
  const std::vector<std::string> parts =
      fuzz_fixture::split_parts(std::string_view(reinterpret_cast<const char*>(data), size));
  std::map<std::string, std::string> files{{"norvex.q", parts[0]}};
  directory.reset(files);
  if (parts.size() > 1)
    fuzz_fixture::write_all("norvex.rsl", parts[1]);
  else
    std::filesystem::remove("norvex.rsl");
  run_solver({"7"});
  return 0;
}
