// Reads the driver's settings file and, for the iterations that are on, the
// resistivity tables "rho_vol.in" and "rho_sur.in", applying the rules by
// which some settings switch others off. Reading only: the run writes the
// solver's run-wide files once the whole file is read.
//
// The settings file is a stream of words: four title words, iterate_flag,
// then every value preceded by one free label word. A value that is missing
// or not a number, a negative count, or (for an iteration that is on) a
// boundary number below 1, a range that runs backwards or a stress component
// other than 1 to 3 ends the run with a message naming the file and the value.
// History steps below 1 are taken as 1; max_iterations below 1 as 1.
#pragma once

#include <string>

#include "driver/driver_settings.h"

// Inputs:
//   settings_name  the settings file, in the working directory
// Returns the settings, the switch-off rules applied, with the tables of the
// iterations that are on.
// Throws DriverError naming the file and the value as above, or the fault of
// a resistivity table.
DriverSettings read_driver_settings(const std::string& settings_name = "vferrin.in");
