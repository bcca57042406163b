// Run mode 0 (the driver's mode): clear the working directory of the files
// an earlier run wrote, so that the driver never reads a result of that run,
// while keeping the problem file and the stored results.
//
// Deletes, by their exact names, only the solver's own listings, result and
// option files ("norvex.out", "norvex.con", "norvex.en", ..., see
// wiped_file_names) and its temporary files; and, once the problem is read,
// the per-boundary tables that fnam.in names for it. Keeps "norvex.in",
// "norvex.q", "norvex.rsl", "norvex.qin", the fingerprint of the stored
// results and every other file, also those whose names merely begin with
// "norvex." or "boun" (a user's "norvex.in.bak" or "norvex.notes"). Files
// of the driver ("v_...") survive. Nothing kept is ever moved, so a run
// killed half-way cannot lose it.
#pragma once

#include <filesystem>
#include <span>
#include <string_view>

#include "solver/problem/problem_model.h"

// The solver's own files deleted by the wipe, by name.
std::span<const std::string_view> wiped_file_names();

// Fails (RunError) if "norvex.in" cannot be opened; nothing is touched then.
// "norvex.con" is written by every run of the problem reader: without it the
// directory holds no earlier run, and nothing is deleted.
void preserve_and_wipe_files(const std::filesystem::path& directory = ".");

// The tables named in "fnam.in" that this problem writes (side 1 of every
// boundary, side 2 of dielectric ones). A missing or unreadable "fnam.in",
// a name outside the directory or one of the protected files is left alone:
// the table writer reports those.
void wipe_boundary_tables(const ProblemModel& model, const std::filesystem::path& directory = ".");
