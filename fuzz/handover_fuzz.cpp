// Feeds arbitrary bytes to a driven solving run (run mode 0) as the files the
// iteration driver hands over. The input is split at each '|' into, in this
// order: "v_norvex.itr", "v_norvex.null", "v_norvex.vin", "v_norvex.vol",
// "v_norvex.sin", "rho_sur_pnt.in", "v_norvex.sur", "v_norvex.nin",
// "v_norvex.ain", "norvex.qin"; files beyond the parts given are absent.
// Refusal with a message is expected for most inputs; a crash, a hang or a
// sanitizer report is a fault.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/solver_run_fixture.h"

namespace {

constexpr std::array<const char*, 10> handover_names = {
    "v_norvex.itr", "v_norvex.null", "v_norvex.vin", "v_norvex.vol", "v_norvex.sin",
    "rho_sur_pnt.in", "v_norvex.sur", "v_norvex.nin", "v_norvex.ain", "norvex.qin"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzz_fixture::SolvedProblemDirectory directory;
  const std::vector<std::string> parts =
      fuzz_fixture::split_parts(std::string_view(reinterpret_cast<const char*>(data), size));
  std::map<std::string, std::string> files;
  for (std::size_t k = 0; k < parts.size() && k < handover_names.size(); ++k) files[handover_names[k]] = parts[k];
  directory.reset(files);
  run_solver({"0"});
  return 0;
}
