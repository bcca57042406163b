// The settings files that the driver hands to the solver before its runs.
// Integers one per line, pairs and triples on one line separated by tabs.
#pragma once

#include <string>

#include "driver/driver_settings.h"

// Writes a file of one integer ("%d" and a line end): "v_norvex.itr",
// "v_norvex.null", "v_norvex.ain".
//
// Throws DriverError naming the file when it cannot be written.
void write_single_value_file(const std::string& name, int value);

// Writes the three of them, from the settings as read (iterate_flag,
// null_condition, initial_charge_flag): what every solver run of the series
// reads first. Throws as write_single_value_file.
void write_settings_files(const DriverSettings& settings);

// The files written before every solver run of iteration d (0-based):
// "v_norvex.vin" (vol_iterate; when on, the last list index, vol_pass and the
// 0-based boundaries), "v_norvex.sin" (sur_point_file_flag, sur_iterate; when
// on, the last range index, sur_pass, sur_element_total and the element
// ranges) and "v_norvex.nin" (charge_iterate; when on, the last range index,
// charge_pass and the node ranges). The passes are 1, 1, 0 in iteration 0 and
// 2, 2, 1 afterwards.
//
// Inputs:
//   settings   the driver's settings
//   iteration  d, 0-based
// Throws DriverError naming a file that cannot be written.
void write_iteration_files(const DriverSettings& settings, int iteration);
