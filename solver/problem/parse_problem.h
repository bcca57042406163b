// The problem file's text as a model: every segment discretized as it is
// read, the values recorded for the contour checks and the fingerprint, and
// the echo that the run writes to its report. Pure: no file, no console.
#pragma once

#include <string>
#include <vector>

#include "solver/base/run_error.h"
#include "solver/problem/problem_model.h"
#include "solver/problem/problem_record.h"

struct ParsedProblem {
  ProblemModel model;
  ProblemRecord record;
  std::string echo;                   // the listing of what was read, as norvex.out begins
  std::vector<std::string> warnings;  // "norvex.in, line N: ..." (values after the last boundary)
};

// A problem text the parser refuses: the message names the line and what was
// expected ("\nError in norvex.in, line N: ...\n"); echo holds the listing
// up to the fault, which the run writes as it would have on the way.
struct ProblemError : RunError {
  std::string echo;
  ProblemError(const std::string& message, std::string partial_echo)
      : RunError(message), echo(std::move(partial_echo)) {}
};

// Parses a problem text (the contents of norvex.in), discretizing every
// segment as it is read, then checks the contours as a whole.
//
// Inputs:
//   text      the file's contents (a leading UTF-8 byte-order mark is skipped)
//   run_mode  the command-line parameter; a positive one (an option on the
//             stored results) forces use_stored_results to 1
//   element_count_factor  every segment's element count is multiplied by
//             it (the error estimate's refined mesh); 1 reads the file as given
// Returns the model (node arrays sized to the nodes read), the record, the
// echo and any warnings.
// Throws ProblemError ("\nError in norvex.in, line N: ...\n", with the echo
// up to the fault) for a value that is missing, malformed or out of range, or
// a geometry that cannot be discretized.
ParsedProblem parse_problem(const std::string& text, double run_mode, int element_count_factor = 1);

// The contour table (norvex.con) of a parsed model, for drawing the contours.
//
// Inputs:
//   model  the parsed model
// Returns the table: rows k = 0 to the most elements of any boundary, each
// with "r<TAB>z<TAB>" (m, "%f") of node first + k of every boundary in
// order, and a line end; a closed contour returns to its first node and
// stays there, an open one stays at its last.
std::string contour_table(const ProblemModel& model);
