// Starts the solver as "ferrinl 0" in the current directory, directly (no
// shell), and waits for it to end.
#pragma once

#include <filesystem>
#include <string>

// Where the solver is taken from.
//
// Returns "ferrinl" next to the running driver (the directory of
// /proc/self/exe) when it is an executable file there; otherwise the bare
// name, to be looked up on PATH.
std::string find_solver_program();

// Runs the solver with the single argument "0" in the current directory,
// sharing the console, and waits for it.
//
// Inputs:
//   program  the solver (find_solver_program)
//   lock_fd  >= 0: the descriptor of the driver's directory lock, handed on
//            to the solver (inherited, its number in FERRIN_DIRECTORY_LOCK_FD)
// Returns an empty string when it ended with status 0, otherwise why it
// failed (could not be started, ended with a failure status, ended by a
// signal).
std::string run_solver_process(const std::string& program, int lock_fd = -1);
