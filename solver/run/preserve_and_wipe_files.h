// Run mode 0 (the driver's mode): clear the working directory of the files
// an earlier run wrote that this run does not replace, so that the driver
// never reads a result of that run.
//
// Before the run, deletes by their exact names only the solver's listings and
// option files ("norvex.out", "norvex.con", "norvex.lin", ..., see
// wiped_file_names) and its leftover temporary files. The result files
// ("norvex.q", "norvex.rsl", the files the driver reads back, the tables
// named in fnam.in) are not deleted: each is replaced whole by a successful
// run, and the files the driver reads back that the run did not write this
// time are removed at its end (remove_unwritten_exchange_files). Keeps
// "norvex.in", "norvex.qin", the fingerprint "norvex.fpr" and every other
// file, also those whose names merely begin with "norvex." or "boun" (a
// user's "norvex.in.bak" or "norvex.notes"), and the driver's "v_..." files.
// Nothing kept is ever moved, so a run killed half-way cannot lose it.
#pragma once

#include <filesystem>
#include <span>
#include <string_view>

#include "solver/run/iteration_settings.h"

// Returns the solver's own files deleted by the wipe, by name.
std::span<const std::string_view> wiped_file_names();

// The wipe before a driven run (see above). "norvex.con" is written by every
// run of the problem reader: without it the directory holds no earlier run,
// and nothing but temporary files is deleted.
//
// Inputs:
//   directory  the run directory
// Throws RunError if "norvex.in" cannot be opened; nothing is touched then.
void preserve_and_wipe_files(const std::filesystem::path& directory = ".");

// At the end of a successful driven run: removes "norvex.en", "norvex.ara",
// "norvex.etan" and "norvex.ernt" where the settings did not ask for them,
// so none of an earlier run is left beside this run's results.
//
// Inputs:
//   settings   the driver's settings of this run (charge_iterate,
//              sur_iterate, vol_iterate)
//   directory  the run directory
void remove_unwritten_exchange_files(const IterationSettings& settings,
                                     const std::filesystem::path& directory = ".");
