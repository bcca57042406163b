// The settings files that the driver hands to the solver before its runs.
// Integers one per line, pairs and triples on one line separated by tabs.
#pragma once

#include <string>

#include "driver/driver_settings.h"

// A file of one integer: "v_norvex.itr", "v_norvex.null", "v_norvex.ain".
void write_single_value_file(const std::string& name, int value);

// The three of them, from the settings as read: what every solver run of the
// series reads first.
void write_settings_files(const DriverSettings& settings);

// The files written before every solver run of iteration d (0-based):
// "v_norvex.vin" (vol_iterate; when on, the last list index, vol_pass and the
// 0-based boundaries), "v_norvex.sin" (sur_point_file_flag, sur_iterate; when
// on, the last range index, sur_pass, sur_element_total and the element
// ranges) and "v_norvex.nin" (charge_iterate; when on, the last range index,
// charge_pass and the node ranges). The passes are 1, 1, 0 in iteration 0 and
// 2, 2, 1 afterwards.
void write_iteration_files(const DriverSettings& settings, int iteration);
