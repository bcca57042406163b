// Run mode 2: potential and field along straight lines typed in on the console, written to "norvex.lin".
//
// Each line is sampled at 50 equally spaced points including both ends; row
// j of the file holds, for every line in input order, the magnitude of the
// potential (V) and the resultant stress (V/m, the higher side on a
// dielectric-dielectric boundary) at the line's j-th sample. Any number of
// lines can be typed in. When the input ends during the dialogue the lines
// typed in completely are written. "norvex.lin_cfg" beside it holds the
// number of lines and then, one row per line, its start and end point
// ("rs zs re ze", m), for plotting against the distance along each line.
#pragma once

#include "solver/evaluation/find_near_elements.h"
#include "solver/evaluation/solution.h"

// The option: the console dialogue, the samples (shared over `threads`
// threads, 0: every core), and the two files in the working directory.
//
// Inputs:
//   solution  the model, charges and node results as solved or stored
//   threads   threads sharing the samples (0: every core)
// Throws RunError naming a file that cannot be written.
void plot_field_along_lines(const Solution& solution, int threads);

// A straight line by its end points, m.
struct SampledLine {
  double rs = 0.0, zs = 0.0;  // start point
  double re = 0.0, ze = 0.0;  // end point
};

struct LineSample {
  double potential_magnitude = 0.0;  // V, |potential| (the phasor's magnitude for a.c.)
  double stress = 0.0;               // V/m, peak resultant stress, the higher side on an interface
};

// One sample of a line; depends on nothing but its arguments, so the
// samples may be evaluated in any order.
//
// Inputs:
//   solution  the model, charges and node results
//   line      the line's end points, m
//   j         the sample, 1-based, 1 .. 50 (1 the start point, 50 the end)
// Outputs:
//   scratch   the only thing written
// Returns |potential| (V) and the peak stress (V/m) at the sample.
LineSample sample_line(const Solution& solution, const SampledLine& line, int j, LocateTable& scratch);
