// The stored results belong to one problem: the solving run records a
// fingerprint of the values it read from "norvex.in" beside them, in
// "norvex.fpr", and every run on stored results compares it with the values
// of the file as it is now. The fingerprint is of the values, not the
// bytes: notes after the last boundary, line ends, spacing, the spelling of
// a number and the stored-results flag do not change it.
#pragma once

#include <filesystem>

#include <cstdint>
#include <string>

#include "solver/problem/problem_record.h"

inline constexpr const char* fingerprint_file_name = "norvex.fpr";

// Returns the 64-bit FNV-1a hash over the bit patterns of the record's
// values (0 and -0 alike) and their count.
std::uint64_t problem_fingerprint(const ProblemRecord& record);

// Removes the fingerprint before a solving run replaces the stored results:
// a run that fails half-way leaves results without one (warned about), never
// results with the fingerprint of another problem.
//
// Inputs:
//   directory  the run directory; empty for the working directory
void forget_fingerprint(const std::filesystem::path& directory = {});

// Writes the fingerprint of a record to "norvex.fpr" once the stored results
// are complete.
//
// Inputs:
//   record     the values read from norvex.in
//   directory  the run directory; empty for the working directory
// Throws RunError naming the file when it cannot be written.
void write_fingerprint(const ProblemRecord& record, const std::filesystem::path& directory = {});

// Compares the recorded fingerprint with a record's; warns on the error
// stream when none is recorded (results of an earlier version) or it cannot
// be read.
//
// Inputs:
//   record     the values of norvex.in as it is now
//   directory  the run directory; empty for the working directory
// Throws RunError "norvex.in has changed since the results were computed:
// solve again (ferrinl -1)" when the fingerprints differ.
void check_fingerprint(const ProblemRecord& record, const std::filesystem::path& directory = {});
