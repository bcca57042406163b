// vferrin: runs the field solver repeatedly for field-dependent resistivities
// and accumulating surface charge.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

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

constexpr const char* usage_text =
    "Usage: vferrin\n"
    "\n"
    "Iteration driver of the field solver ferrinl, for field-dependent volume and\n"
    "surface resistivities and for surface charge that accumulates in a d.c. field.\n"
    "Works in the current directory: reads vferrin.in (and rho_vol.in, rho_sur.in\n"
    "when the iterations need them), runs \"ferrinl 0\" once per iteration on\n"
    "norvex.in and fnam.in, and writes the histories norvex.vol_it, norvex.evol_it,\n"
    "norvex.sur_it, norvex.esur_it and the charges norvex.qout.\n"
    "\n"
    "Exit status: 0 done (converged, or a single run); 1 failed (a message says\n"
    "why); 2 the iteration stopped at max_iterations without meeting\n"
    "tolerance_percent (the results and histories of the last iteration are written).\n"
    "\n"
    "Options: -h, --help    this text;  --version    the version\n";

}  // namespace

int main(int argc, char** argv) {
  // A file-size limit (ulimit -f) would kill the run without a word; ignored,
  // the write fails with EFBIG and the run says which file and ends with 1.
  std::signal(SIGXFSZ, SIG_IGN);
  if (argc > 1) {
    const std::string option = argv[1];
    if (argc == 2 && (option == "-h" || option == "--help")) {
      std::fputs(usage_text, stdout);
      return console_output_checked();
    }
    if (argc == 2 && option == "--version") {
      std::printf("vferrin %s\n", FERRIN_VERSION);
      return console_output_checked();
    }
    // The driver takes no arguments: a mistyped option must not start a
    // series that overwrites the directory's results.
    std::fprintf(stderr, "\nError: vferrin takes no arguments (\"%s\" given).\n\n", argc == 2 ? argv[1] : argv[argc - 1]);
    std::fputs(usage_text, stderr);
    return 1;
  }
  try {
    const int status = run_driver();
    const int console = console_output_checked();
    return console != 0 ? console : status;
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
