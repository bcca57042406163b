// Run mode 0 (the driver's mode): clear the working directory of the files
// of earlier runs while keeping the problem file and the stored results.
//
// Keeps "norvex.in", "norvex.q", "norvex.rsl" and "norvex.qin". If
// "boun1s1" exists, deletes every file whose name begins with "boun"; if
// "norvex.con" exists, every other file whose name begins with "norvex.".
// Files of the driver ("v_...") survive. The kept files are never moved, so
// a run killed half-way cannot lose them.
//
// Fails (RunError) if "norvex.in" cannot be opened; nothing is touched then.
#pragma once

#include <filesystem>

void preserve_and_wipe_files(const std::filesystem::path& directory = ".");
