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

// Sample j (1 .. 50) of line: depends on nothing but its arguments, so the
// samples may be evaluated in any order. Writes only `scratch`.
LineSample sample_line(const Solution& solution, const SampledLine& line, int j, LocateTable& scratch);
