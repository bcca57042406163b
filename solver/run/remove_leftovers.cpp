/*
 * Clears abandoned temporaries from the run directory, then private directories matched by the
 * estimate prefix.
 */
#include "solver/run/remove_leftovers.h"

#include "solver/base/private_directory.h"
#include "solver/base/text_file.h"

void remove_leftovers_of_killed_runs(const std::filesystem::path& directory) {
  remove_abandoned_temporaries(directory, false);
  remove_abandoned_private_directories(estimate_directory_prefix);
}
