// The stored results are one unit: the charges "norvex.q" and the node
// results "norvex.rsl" of one completed solve of one problem. Their record
// "norvex.fpr" holds the fingerprint of the values read from "norvex.in"
// and the size and hash of each of the two files. A solve replaces the
// record with a mark of incomplete results before it replaces the first of
// them, and writes the record last, once both are complete; a run on stored
// results uses them only when the record is complete, its fingerprint is
// that of norvex.in as it is now, and each file is the one recorded. So a
// solve that fails or is killed at any moment leaves the previous complete
// set or its own complete set, and any mixture of the two is refused.
//
// The fingerprint is of the values, not the bytes: notes after the last
// boundary, line ends, spacing, the spelling of a number and the
// stored-results flag do not change it.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "solver/base/text_file.h"
#include "solver/problem/problem_record.h"

inline constexpr const char* fingerprint_file_name = "norvex.fpr";

// The files of the stored results, as the record lists them.
inline constexpr std::array<const char*, 2> stored_result_file_names = {"norvex.q", "norvex.rsl"};

// Returns the 64-bit FNV-1a hash over the bit patterns of the record's
// values (0 and -0 alike) and their count.
std::uint64_t problem_fingerprint(const ProblemRecord& record);

// Marks the stored results as incomplete ("norvex.fpr" replaced by the
// mark) before a solve replaces the first of them: a solve that stops
// half-way leaves results that are refused, never a mixture that is used.
//
// Inputs:
//   directory  the run directory; empty for the working directory
// Throws RunError naming the file when it cannot be written (the previous
// record and results then stay as they were).
void mark_results_incomplete(const std::filesystem::path& directory = {});

// Writes the record of the stored results once norvex.q and norvex.rsl are
// complete: the fingerprint of the problem and each file's size and hash
// (read back from the files).
//
// Inputs:
//   record     the values read from norvex.in
//   directory  the run directory; empty for the working directory
// Throws RunError naming the file when a result file cannot be read back
// or the record cannot be written (the mark then stays).
void write_results_record(const ProblemRecord& record, const std::filesystem::path& directory = {});

// Compares the record of the stored results with the values of norvex.in
// as it is now, before a run on them writes anything. Warns on the error
// stream when there is no record, or one without a list of files (results
// of an earlier version).
//
// Inputs:
//   record     the values of norvex.in as it is now
//   directory  the run directory; empty for the working directory
// Throws RunError "norvex.in has changed since the results were computed:
// solve again (ferrinl -1)" when the fingerprints differ, and a message
// ending in the same advice when the results are marked incomplete or the
// record is damaged.
void check_fingerprint(const ProblemRecord& record, const std::filesystem::path& directory = {});

// Checks that an open stored-results file is the one the record lists:
// its size and hash. Nothing is checked without a record or with one of an
// earlier version (check_fingerprint has warned about it).
//
// Inputs:
//   file       the stored file, open for reading (read to its end here)
//   file_name  its name in the directory, one of stored_result_file_names
//   directory  the run directory; empty for the working directory
// Throws RunError with "solve again (ferrinl -1)" when the file is not the
// recorded one, is not listed, or the results are marked incomplete.
void check_recorded_file(TextFile& file, const std::string& file_name, const std::filesystem::path& directory = {});

// After a run on stored results has written one of the files again (the
// same values, norvex.rsl), brings its entry of a complete record up to
// date should the bytes differ; any other record is left as it is.
//
// Inputs:
//   file_name  the file written again, one of stored_result_file_names
//   directory  the run directory; empty for the working directory
// Throws RunError naming the file when the file cannot be read back or the
// record cannot be written.
void update_recorded_file(const std::string& file_name, const std::filesystem::path& directory = {});
