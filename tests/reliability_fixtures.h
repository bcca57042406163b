// A tiny problem for the tests of failing writes, kept inputs and killed
// runs: a rod electrode with a rounded tip at 1000 V above a resistive
// dielectric interface, axisymmetric, 50 Hz; 20 nodes, solved in
// milliseconds. Boundary 1 is a conductor (one table), boundary 2 a
// dielectric interface (two tables).
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <string>

#include "tests/test_support.h"

namespace reliability {

inline constexpr const char* tiny_problem =
    "2 1 0 0.0 50\n"
    "2\n"
    "1 2\n"
    "0 2 1000.0 0.0\n"
    "2 4 0.2 1.0 2.0\n"
    "4 6 0.5 2.0 0.3 0.3 180.0 90.0\n"
    "0 2 2.0 4.0 1e12 1e13\n"
    "1 5 1e14 0.5 0.0 1.0\n"
    "5 3 1e15 1.0 0.5 2.0 1.5\n";

inline constexpr const char* tiny_names = "rod_side1 rod_side2 interface_side1 interface_side2\n";

// The files a user writes; no run of either program may change them.
inline constexpr std::array<const char*, 6> user_file_names = {"norvex.in",  "fnam.in",    "vferrin.in",
                                                               "rho_vol.in", "rho_sur.in", "rho_sur_pnt.in"};

// Every user file present in dir, by name, with its contents.
inline std::map<std::string, std::string> user_files(const std::filesystem::path& dir) {
  std::map<std::string, std::string> files;
  for (const char* name : user_file_names)
    if (std::filesystem::exists(dir / name)) files[name] = test_support::read_file(dir / name);
  return files;
}

inline void write_tiny_problem(const std::filesystem::path& dir) {
  test_support::write_file(dir / "norvex.in", tiny_problem);
  test_support::write_file(dir / "fnam.in", tiny_names);
}

}  // namespace reliability
