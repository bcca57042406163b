// vferrin: runs the field solver repeatedly for field-dependent resistivities
// and accumulating surface charge.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include "driver/driver_error.h"
#include "driver/run_driver.h"

namespace {

// The console is an output like the files: when it is redirected to a file
// and a write fails (a full disk), the run must not end as completed.
int console_output_checked() {
  errno = 0;
  const bool flush_failed = std::fflush(stdout) != 0;
  if (!flush_failed && !std::ferror(stdout)) return 0;
  // Without a failing flush the error came from an earlier write, whose
  // reason is no longer known.
  std::fprintf(stderr, "\nError writing the console output (standard output): %s\n",
               flush_failed ? std::strerror(errno) : "a write failed, the output is incomplete");
  return 1;
}

}  // namespace

int main() {
  try {
    run_driver();
    return console_output_checked();
  } catch (const DriverError& e) {
    std::fflush(stdout);
    std::fputs(e.what(), stderr);
    return 1;
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "vferrin: %s\n", e.what());
    return 1;
  }
}
