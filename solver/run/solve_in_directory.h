// A solving run for a program that calls the solver as a library: the
// problem's text (and the table names) written into a directory, then the
// run sequence of `ferrinl -1` there, with nothing shown on the console. The
// directory then holds exactly the files that `ferrinl -1` writes.
#pragma once

#include <filesystem>
#include <string>

#include "solver/run/run_state.h"

// Inputs:
//   problem_text  the contents of norvex.in
//   names_text    the contents of fnam.in (the per-boundary table names)
//   directory     an existing directory the caller owns; its norvex.in and
//                 fnam.in are replaced, the results written beside them
//   threads       threads of the parallel stages, 0 for every core (the
//                 results do not depend on it)
//   solver        the solver of the system (--solver)
// Returns the finished run: its Solution (model, densities, node results,
// maximum) and what the run used to reach it. The report is closed.
// Throws RunError with the command line's message for anything the command
// line refuses (ProblemError for a fault of the problem text), and
// std::bad_alloc when the system does not fit.
RunState solve_in_directory(const std::string& problem_text, const std::string& names_text,
                            const std::filesystem::path& directory, int threads,
                            SolverChoice solver = SolverChoice::automatic);
