// What runs that were killed left behind: the temporary files of outputs
// they had not yet put in place, and the private directories of error
// estimates. Every solving run removes those whose writer is gone.
#pragma once

#include <filesystem>

// The prefix of the error estimate's private directories.
inline constexpr const char* estimate_directory_prefix = "ferrinl-estimate";

// Removes the temporary output files in the run directory and the error
// estimates' private directories whose writers are gone (see
// remove_abandoned_temporaries, remove_abandoned_private_directories).
//
// Inputs:
//   directory  the run directory; empty for the working directory
void remove_leftovers_of_killed_runs(const std::filesystem::path& directory);
