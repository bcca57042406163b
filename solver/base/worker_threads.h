// How many threads a parallel loop of the solver uses. Every parallel loop
// of the solver shares out independent rows, nodes or points (each result is
// computed by one thread exactly as it would be alone), so the count changes
// the speed only, never a digit of a result.
#pragma once

// The team size of a parallel loop.
//
// Inputs:
//   requested  a count above 0 is taken as it is; 0 (or less) means every
//              core (OpenMP's default team size)
// Returns the threads to use: 1 inside a parallel region (the loops do not
// nest) and in a build without OpenMP.
int worker_threads(int requested);

// Returns the index of the calling thread within its team, 0-based (0
// outside a parallel region).
int worker_index();

// Returns the number of threads of the calling thread's team (1 outside a
// parallel region and in a build without OpenMP).
int team_size();
