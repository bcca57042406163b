// Reads the problem file "norvex.in" of a run directory into the model and
// writes what a run shows of it: the echo, as the start of the report
// "norvex.out" (created anew), and the contour table "norvex.con". Bad input
// ends the run with a RunError that names the file, the line and what was
// expected (the echo then stops at the fault); a file of more than 64 MiB is
// refused unread (it cannot be a problem file within the node limit).
#pragma once

#include <filesystem>
#include <string>

#include "solver/problem/problem_model.h"
#include "solver/problem/problem_record.h"

// Reads, parses and echoes the problem of a run directory.
//
// Inputs:
//   model      element_count_factor (every segment's element count times it)
//   run_mode   a positive one forces use_stored_results to 1
//   directory  the run's files; empty: the working directory (the
//              two-argument form)
// Outputs:
//   model   as the parser gives it (node arrays sized to the nodes read)
//   record  the segments and values read
//   files   "norvex.out" created anew with the echo, "norvex.con" written.
//           Values after the last boundary that begin with a number are not
//           read (users keep notes there), but a warning naming their line
//           goes to the error stream and into the echo: a wrong segment or
//           boundary count shows at once.
// Throws RunError naming the file (ProblemError, with the line, for a fault
// of the text; the echo then stops at the fault).
void read_problem(ProblemModel& model, double run_mode, ProblemRecord& record,
                  const std::filesystem::path& directory = {});
void read_problem(ProblemModel& model, double run_mode);

// Returns the text of the directory's "norvex.in" (empty directory: the
// working directory).
// Throws RunError when it is a directory, cannot be opened or is larger than
// any problem file can be (64 MiB).
std::string read_problem_text(const std::filesystem::path& directory);

// Reads "norvex.in" as read_problem does but writes no file and shows no
// warning: what a run needs to know before it touches anything.
//
// Inputs and outputs as read_problem, without the files.
// Returns false when the file cannot be read or parsed (the run's own
// reading then reports why).
bool read_problem_quietly(ProblemModel& model, double run_mode, ProblemRecord& record,
                          const std::filesystem::path& directory = {});
