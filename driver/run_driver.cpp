/*
 * Takes one series from the directory lock to the exit status. The settings are read and handed on
 * to the solver, the iterations fill an outcome, and that outcome decides which histories are
 * written and which status comes back. The lock comes first, so no file is touched without it, and
 * its descriptor is passed on to the iterations.
 */
#include "driver/run_driver.h"
#include "driver/write_handover_files.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "driver/clean_up_exchange_files.h"
#include "driver/directory_lock.h"
#include "driver/driver_error.h"
#include "driver/driver_file.h"
#include "driver/iteration_loop.h"
#include "driver/read_driver_settings.h"
#include "driver/run_solver_process.h"
#include "driver/write_histories.h"

std::string not_converged_message(int iterations, double largest_change_percent) {
  if (iterations <= 1)
    return "not converged after 1 iterations: one iteration has nothing to compare its values with";
  // Three significant digits are kept, so 12.3456 prints as 12.3; even the longest exponent form
  // is far shorter than 64 characters.
  char change[64];
  std::snprintf(change, sizeof change, "%.3g", largest_change_percent);
  return "not converged after " + std::to_string(iterations) + " iterations: largest change " + change + " %";
}

namespace {

void write_histories(const DriverSettings& settings, const IterationOutcome& outcome) {
  if (settings.vol_iterate == 1)
    write_volume_histories(outcome.volume, settings.vol_history_step, outcome.last_iteration);
  if (settings.sur_iterate == 1)
    write_surface_histories(outcome.surface, settings.sur_history_step, outcome.last_iteration);
}

}  // namespace

int run_driver() {
  // One run at a time in the directory; held until the series ends.
  const DriverDirectoryLock lock = lock_driver_directory();
  // The charges listed by an earlier run must not pass for this run's.
  if (input_file_opens("norvex.qout")) {
    std::error_code ec;
    std::filesystem::remove("norvex.qout", ec);
  }
  const DriverSettings settings = read_driver_settings();
  write_settings_files(settings);
  // Declared outside the try block so that the handler can still read what the iterations stored
  // before the failure.
  IterationOutcome outcome;
  try {
    run_iterations(settings, find_solver_program(), lock.fd, outcome);
  } catch (const DriverError&) {
    // The completed iterations are results too: their histories are written
    // before the failure is reported.
    if (outcome.last_iteration >= 0) write_histories(settings, outcome);
    // Passes on the original exception, skipping the clean-up and the status below. If writing the
    // histories throws first, that error replaces it.
    throw;
  }
  write_histories(settings, outcome);
  clean_up_exchange_files(settings);
  std::printf("\n");
  if (outcome.converged) return 0;
  // last_iteration is 0-based: 9 stands for 10 iterations.
  const std::string message = not_converged_message(outcome.last_iteration + 1, outcome.largest_change_percent);
  std::printf("%s\n", message.c_str());
  // Opened for appending, so what the file already holds stays in front of the message.
  DriverFile out = open_output_file("norvex.out", "a");
  std::fprintf(out.get(), "\n%s\n", message.c_str());
  close_output_checked(out);
  return not_converged_status;
}
