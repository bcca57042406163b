// "norvex.sum": the one-page summary of a solving run, aligned, in SI units
// with engineering prefixes. Printed on the console too when the user asked
// for the solution (run modes below 0).
#pragma once

#include <string>

struct RunState;
struct SystemSummary;

inline constexpr const char* summary_file_name = "norvex.sum";

// Returns the summary's text (aligned lines, SI units with prefixes).
std::string summary_text(const SystemSummary& summary);

// Writes "norvex.sum" of run.directory from the solved run; in run modes
// below 0 of a run with a console it is printed on standard output as well.
//
// Throws RunError naming the file when it cannot be written.
void write_summary(const RunState& run);
