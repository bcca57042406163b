// The discharge-inception run on the stored results of a d.c. or a.c. solve.
#pragma once

#include "solver/run/run_options.h"

// Runs the inception: the run sequence on the problem and the stored results
// of the working directory (their fingerprint and the contour check
// included; a capacitive-resistive problem is refused, its field does not
// scale with the potentials), then finds the inception, writes
// "norvex.inc" and reports on the console.
//
// Inputs:
//   options  the run's options: the inception's gas, pressure (bar),
//            temperature (degC) and streamer constant, the thread count
// Throws RunError from the stage that fails.
void run_inception(const RunOptions& options);
