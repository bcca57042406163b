// Removes the exchange files at the end of a driver run: every file of the
// current directory whose name begins with "v_", then "norvex.ernt" (volume
// iteration), "norvex.etan" (surface iteration), "norvex.ara" and
// "norvex.en" (charge accumulation). "norvex.qin", "norvex.qout" and the
// histories stay.
#pragma once

#include "driver/driver_settings.h"

//
// Inputs:
//   settings  which iterations are on (which solver outputs were read)
void clean_up_exchange_files(const DriverSettings& settings);

// Removes the solver outputs that this run's iterations read, so that a
// solver run that fails to write them is never answered by stale files.
//
// Inputs:
//   settings  which iterations are on
void remove_solver_outputs(const DriverSettings& settings);
