#include "driver/run_driver.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "driver/clean_up_exchange_files.h"
#include "driver/driver_file.h"
#include "driver/iteration_loop.h"
#include "driver/read_driver_settings.h"
#include "driver/run_solver_process.h"
#include "driver/write_histories.h"

void run_driver() {
  // The charges listed by an earlier run must not pass for this run's.
  if (input_file_opens("norvex.qout")) {
    std::error_code ec;
    std::filesystem::remove("norvex.qout", ec);
  }
  const DriverSettings settings = read_driver_settings();
  const IterationOutcome outcome = run_iterations(settings, find_solver_program());
  if (settings.vol_iterate == 1)
    write_volume_histories(outcome.volume, settings.vol_history_step, outcome.last_iteration);
  if (settings.sur_iterate == 1)
    write_surface_histories(outcome.surface, settings.sur_history_step, outcome.last_iteration);
  clean_up_exchange_files(settings);
  std::printf("\n");
}
