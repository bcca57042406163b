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

// Parses a problem text (the contents of norvex.in).
// Inputs:
//   text      the file's contents (a leading UTF-8 byte-order mark is skipped)
//   run_mode  the command-line parameter; a positive one (an option on the
//             stored results) forces use_stored_results to 1
//   element_count_factor  every segment's element count is multiplied by
//             it (the error estimate's refined mesh); 1 reads the file as given
// Outputs: the model (node arrays sized to the nodes read), the record, the
//   echo and any warnings.
// Throws ProblemError for a value that is missing, malformed or out of range,
// or a geometry that cannot be discretized.
ParsedProblem parse_problem(const std::string& text, double run_mode, int element_count_factor = 1);

// The contour table (norvex.con) of a parsed model: one row per element
// index, per boundary "r<TAB>z<TAB>" of its node, closed contours returning
// to their first node, open ones staying at their last.
std::string contour_table(const ProblemModel& model);
