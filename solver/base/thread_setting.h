// The number of threads of a run, from the environment variable
// FERRIN_THREADS: meant for benchmarks and tests, which compare one thread
// with many (the results are the same bit for bit). Unset or empty: every
// core. The run's options read the variable once (solver/run/run_options.h).
#pragma once

inline constexpr const char* thread_count_variable = "FERRIN_THREADS";
// More threads than this is a typing error, not a machine; every entry that
// takes a count (the variable, the Python module) refuses one above it.
inline constexpr int most_threads = 1024;

// The thread count of a value of FERRIN_THREADS.
//
// Inputs:
//   value  the variable's value, or null when it is unset
// Returns 0 (every core) when it is null or empty, else its value, a whole
// number from 1 to 1024.
// Throws RunError naming the variable and its value for anything else.
int thread_count_from_value(const char* value);
