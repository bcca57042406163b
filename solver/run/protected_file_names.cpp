#include "solver/run/protected_file_names.h"

#include <array>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 26> protected_names = {
    // written by the user
    "norvex.in", "fnam.in", "vferrin.in", "rho_vol.in", "rho_sur.in", "rho_sur_pnt.in",
    // written by this run, read by later runs or by the driver
    "norvex.out", "norvex.con", "norvex.q", "norvex.rsl", "norvex.en", "norvex.ara", "norvex.etan", "norvex.ernt",
    "norvex.fpr", "norvex.sum", "norvex.reg",
    // written by the driver, read by the solver's later runs of a series
    "v_norvex.itr", "v_norvex.null", "v_norvex.ain", "v_norvex.vin", "v_norvex.vol", "v_norvex.sin",
    "v_norvex.sur", "v_norvex.nin", "norvex.qin"};

}  // namespace

std::string protected_file_replaced_by(const std::string& name, const fs::path& directory) {
  if (name.empty()) return "";
  const fs::path spelled = fs::path(name).lexically_normal();
  const bool in_this_directory = !spelled.has_parent_path();
  std::error_code ec;
  const fs::path file = directory.empty() ? fs::path(name) : directory / name;
  const bool exists = fs::exists(file, ec);
  for (const std::string_view p : protected_names) {
    const std::string protected_name(p);
    if (in_this_directory && spelled.filename() == protected_name) return protected_name;
    const fs::path protected_file = directory.empty() ? fs::path(protected_name) : directory / protected_name;
    std::error_code same_ec;
    if (exists && fs::exists(protected_file, same_ec) && fs::equivalent(file, protected_file, same_ec))
      return protected_name;
  }
  return "";
}
