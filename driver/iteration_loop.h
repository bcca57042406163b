// The driver's iterations: per iteration write the files for the solver, run
// "ferrinl 0", read what it wrote, update resistivities or accumulated
// charges and test for convergence.
#pragma once

#include <string>

#include "driver/charge_accumulation.h"
#include "driver/driver_settings.h"
#include "driver/surface_iteration.h"
#include "driver/volume_iteration.h"

struct IterationOutcome {
  int last_iteration = -1;  // D: the index of the last iteration run (0-based)
  VolumeIterationState volume;
  SurfaceIterationState surface;
  ChargeState charge;
  // Whether the series met its tolerance; false when an iteration is on and
  // it stopped at max_iterations without (always true for a single run).
  bool converged = true;
  // Of the last iteration: the largest change of the iterated quantities
  // that are on, in percent (for the message when it did not converge).
  double largest_change_percent = 0.0;
};

// Returns true when some kind of iteration (volume, surface or charge) is on.
bool iteration_is_on(const DriverSettings& settings);

// Whether the run stops after an iteration.
//
// Inputs:
//   settings  which iterations are on
//   volume_converged, surface_converged, charge_converged  the iteration's tests
// Returns true when the resistivity iterations that are on have all
// converged, or the charge accumulation (when on) has.
bool iterations_finished(const DriverSettings& settings, bool volume_converged, bool surface_converged,
                         bool charge_converged);

// Runs up to max_iterations iterations with the solver.
//
// Inputs:
//   settings        the driver's settings
//   solver_program  the solver to start (find_solver_program)
//   lock_fd         the driver's directory lock, handed on to every solver run
// Outputs:
//   outcome  the completed iterations (also when a failure is thrown, so
//            that their histories can still be written), the states and
//            whether the series converged
// Throws DriverError naming the iteration (1-based) and why when a solver
// cannot be started, ends with a failure status or leaves a result file
// missing or short; the driver's files of the last good iteration stay.
void run_iterations(const DriverSettings& settings, const std::string& solver_program, int lock_fd,
                    IterationOutcome& outcome);
