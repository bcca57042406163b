// Reads the problem file "norvex.in" into the model, discretizing each
// segment as soon as it is read; writes the echo "norvex.out" (created anew)
// and the contour table "norvex.con". A positive run_mode forces
// use_stored_results to 1. Bad input ends the run with a RunError that names
// the file, the line and what was expected; a file of more than 64 MiB is
// refused unread (it cannot be a problem file within the node limit).
#pragma once

#include "solver/problem/problem_model.h"
#include "solver/problem/problem_record.h"

// record receives the segments as read, the values read and what follows the
// last boundary. Values after the last boundary that begin with a number are
// not read (users keep notes there), but a warning naming their line goes to
// the error stream and into the echo: a wrong segment or boundary count shows
// at once.
void read_problem(ProblemModel& model, double run_mode, ProblemRecord& record);
void read_problem(ProblemModel& model, double run_mode);

// Reads "norvex.in" as read_problem does but writes no file and shows no
// warning: what a run needs to know before it touches anything. False when
// the file cannot be read (the run's own reading then reports why).
bool read_problem_quietly(ProblemModel& model, double run_mode, ProblemRecord& record);
