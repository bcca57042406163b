// Everything a run takes from outside before it touches a file: the command
// line (what to do and the values of its options) and the environment (the
// thread count), read once into one record. Every entry (the command line,
// the error estimate's meshes, the inception, the library's solving run)
// works from this record and reads neither again.
//
// A new option is a field of RunOptions, a row of the option table in
// run_options.cpp and a case of its switch (docs/architecture.md, "Adding a
// solver or an option").
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "solver/base/run_error.h"
#include "solver/plots/inception_settings.h"
#include "solver/run/solver_choice.h"

// What a command line asks for: its first parameter.
enum class RunCommand {
  run_mode,        // a number: 0 the driver's solve, below 0 a solve, above 0 the stored results
  check,           // --check: read the problem and check it, solve nothing
  estimate_error,  // --estimate-error: solve on the given and on the doubled mesh
  inception,       // --inception GAS: discharge inception on the stored results
  help,            // -h, --help
  version,         // --version
};

struct RunOptions {
  RunCommand command = RunCommand::run_mode;
  double run_mode = -1.0;       // the number of a run_mode command
  InceptionSettings inception;  // gas, pressure, temperature and K of an inception command
  int thread_count = 0;         // threads of the parallel stages (FERRIN_THREADS), 0 for every core
  SolverChoice solver = SolverChoice::automatic;  // --solver: dense elimination or compressed matrix
};

// A command line the solver does not take: the message is followed by the
// usage text on the error stream, and the run ends with status 1 before any
// file is touched.
struct ArgumentError : RunError {
  explicit ArgumentError(const std::string& message) : RunError(message) {}
};

// The value of an environment variable, or null when it is unset.
using EnvironmentLookup = std::function<const char*(const char* name)>;

// The process's own environment (std::getenv), for the programs' entries.
const char* process_environment(const char* name);

// Reads a command line and the environment into the run's options.
//
// Inputs:
//   arguments    the parameters after the program name
//   environment  where FERRIN_THREADS is looked up (not for help and
//                version, which run in any environment)
// Returns the options.
// Throws ArgumentError for a missing first parameter ("No parameter for
// ferrin specified!", without the usage), a word that is no run mode nor
// command, a parameter the command does not take, an option given twice
// or without its value, or a value out of its range; RunError naming the
// variable for a thread count that is not one.
RunOptions parse_run_options(const std::vector<std::string>& arguments, const EnvironmentLookup& environment);

// The options of a solving run that a calling program starts (run mode -1),
// with its thread count.
//
// Inputs:
//   thread_count  threads of the parallel stages, 0 for every core
//   solver        the solver of the system
// Returns the options.
RunOptions library_run_options(int thread_count, SolverChoice solver = SolverChoice::automatic);

// The thread count that FERRIN_THREADS asks for.
//
// Inputs:
//   environment  where the variable is looked up
// Returns 0 (every core) when it is unset or empty, else its value.
// Throws RunError naming the variable and its value for anything but a
// whole number from 1 to 1024.
int thread_count_setting(const EnvironmentLookup& environment);

// Returns the usage text of the command line (what --help prints).
const std::string& usage_text();
