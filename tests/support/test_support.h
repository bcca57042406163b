// Shared helpers of the tests: scratch directories, files, and running the
// real programs with a given standard input.
#pragma once

#include <complex>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace test_support {

// A fresh empty directory under the system's temporary directory, removed
// with everything in it at the end of the scope.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Changes the working directory for the scope (for in-process stage tests).
class WorkingDir {
 public:
  explicit WorkingDir(const std::filesystem::path& dir);
  ~WorkingDir();
  WorkingDir(const WorkingDir&) = delete;
  WorkingDir& operator=(const WorkingDir&) = delete;

 private:
  std::filesystem::path previous_;
};

void write_file(const std::filesystem::path& path, const std::string& text);
std::string read_file(const std::filesystem::path& path);
std::vector<std::string> read_lines(const std::filesystem::path& path);
// The names of everything in dir (files and directories, not recursive).
std::set<std::string> files_in(const std::filesystem::path& dir);

struct ProgramResult {
  int status = -1;  // exit status; 128 + signal if killed by a signal
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs program with arguments in directory, feeding input on standard input
// (then end of file). No shell is involved.
ProgramResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                          const std::filesystem::path& directory, const std::string& input = "");

// How run_program may start and end a program beyond that.
struct RunOptions {
  std::vector<std::string> environment;  // NAME=VALUE entries added to the test's environment
  long long file_size_limit = -1;        // bytes (RLIMIT_FSIZE, as ulimit -f); -1 for none
  double kill_after_seconds = -1.0;      // SIGKILL after this long (status 137 if it was still running); -1 never
};

ProgramResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                          const std::filesystem::path& directory, const std::string& input,
                          const RunOptions& options);

// The solver built with the tests.
inline std::string ferrinl_path() { return FERRINL_PATH; }

// The integrated charge of a boundary (1-based) in pC as "norvex.out" of dir
// lists it; NaN when there is no such line.
std::complex<double> listed_charge(const std::filesystem::path& dir, int boundary);

// True in a build with AddressSanitizer, where the largest solves take many
// minutes: such tests run there only when FERRIN_LARGE_TESTS is set.
constexpr bool sanitized_build() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}
// The project's source tree (examples, fixtures).
inline std::filesystem::path source_dir() { return FERRIN_SOURCE_DIR; }

}  // namespace test_support
