// Run mode 0 deletes the listings and option files of the previous run
// before it solves. The driver's hand-over files are read first, every one
// the run will read, so that a run without them (a "ferrinl 0" typed by
// hand, a series whose files were lost) ends before it deletes anything.
#pragma once

#include <filesystem>

// Reads every hand-over file a driven run of this problem will read
// ("v_norvex.itr", ".null", ".vin", ".sin", ".nin", ".ain" and, as their
// flags ask, ".vol", "rho_sur_pnt.in", ".sur", "norvex.qin"), keeping
// nothing and writing nothing. A problem that cannot be read is left for
// the run's own reading to report.
//
// Inputs:
//   run_mode   the command-line parameter (0)
//   directory  the run directory; empty for the working directory
// Throws RunError as the run's reading of the first file that is missing or
// faulty would.
void read_handover_files_ahead(double run_mode, const std::filesystem::path& directory);
