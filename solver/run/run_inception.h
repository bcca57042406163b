// The discharge-inception run on the stored results of a d.c. or a.c. solve.
#pragma once

#include <string>
#include <vector>

#include "solver/problem/problem_model.h"

// Refuses (RunError) a capacitive-resistive problem, whose field does not
// scale with the potentials, for any caller of the inception.
void refuse_capacitive_resistive(const ProblemModel& model);

// Runs the inception: reads the options, the problem and the stored results
// of the working directory, finds the inception, writes "norvex.inc" and
// reports on the console. A capacitive-resistive problem is refused (its
// field does not scale with the potentials).
//
// Inputs:
//   arguments  every parameter after the program name, "--inception" first
// Returns the exit status: 0 done, 1 failed (the message on standard error).
int run_inception(const std::vector<std::string>& arguments);
