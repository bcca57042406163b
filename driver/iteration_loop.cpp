/*
 * Runs the solver up to max_iterations times and carries the iterated states from pass to pass in
 * the caller's outcome. A pass writes the solver's files, deletes its old outputs, starts it,
 * reads its results in full and only then updates the states. The updates return the flags that
 * decide whether the loop ends. An error in reading or updating is printed and replaced by one
 * that names the iteration, while outcome keeps the completed passes.
 */
#include "driver/iteration_loop.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "driver/clean_up_exchange_files.h"
#include "driver/driver_error.h"
#include "driver/driver_file.h"
#include "driver/read_solver_results.h"
#include "driver/run_solver_process.h"
#include "driver/write_handover_files.h"

namespace {

// What the solver wrote in one run, read in full before anything is updated
// so that a faulty run leaves the files of the previous iteration untouched.
struct SolverResults {
  std::vector<StressRecord> stresses;  // "norvex.ernt"
  TangentialFile tangential;           // "norvex.etan"
  std::vector<double> areas;            // "norvex.ara", m^2
  std::vector<double> normal_fields;    // "norvex.en", V/m
};

SolverResults read_solver_results(const DriverSettings& settings) {
  SolverResults r;
  if (settings.vol_iterate == 1) r.stresses = read_stress_file("norvex.ernt");
  if (settings.sur_iterate == 1)
    r.tangential = read_tangential_file("norvex.etan", settings.sur_range_first, settings.sur_range_last);
  if (settings.charge_iterate == 1) {
    // Both columns are read to this one length, so areas and normal_fields can be indexed
    // together.
    const std::size_t nodes = charge_node_count(settings);
    r.areas = read_value_column("norvex.ara", nodes, "node areas",
                                "the solver writes them only for nodes of dielectric boundaries, "
                                "not for the last node of an open one");
    r.normal_fields = read_value_column("norvex.en", nodes, "normal fields",
                                        "the solver writes them only for nodes of dielectric boundaries");
  }
  return r;
}

[[noreturn]] void iteration_failed(int iteration, const std::string& reason) {
  // Indices are 0-based and messages 1-based: for index 2 this reports iteration 3 as failed and
  // the files of iteration 2 as kept.
  std::string message = "Iteration " + std::to_string(iteration + 1) + " failed: " + reason + ".";
  if (iteration > 0)
    message += " The driver's files of iteration " + std::to_string(iteration) + " are kept.";
  throw DriverError(message + "\n");
}

// Index 0 prints nothing, so a single run stays silent; index 1 opens the line with number 2 and
// later ones extend it after a tab.
void print_progress(int iteration) {
  if (iteration == 1) std::printf("Iteration No. %2d", iteration + 1);
  if (iteration > 1) std::printf("\t%2d", iteration + 1);
  std::fflush(stdout);  // the solver writes to the same console
}

void append_iteration_line(int iteration) {
  DriverFile out = open_output_file("norvex.out", "a");
  std::fprintf(out.get(), "\n\n\t !!  RESULTS  FOR  ITERATION  NO.  =  %3d\n", iteration + 1);
  close_output_checked(out);
}

}  // namespace

// With both resistivity iterations on, one that settles alone does not end the series. With
// nothing on the result is false, so run_iterations sets converged itself for that case.
bool iterations_finished(const DriverSettings& settings, bool volume_converged, bool surface_converged,
                         bool charge_converged) {
  const bool vol_on = settings.vol_iterate == 1;
  const bool sur_on = settings.sur_iterate == 1;
  if (vol_on && !sur_on && volume_converged) return true;
  if (!vol_on && sur_on && surface_converged) return true;
  if (vol_on && sur_on && volume_converged && surface_converged) return true;
  return settings.charge_iterate == 1 && charge_converged;
}

bool iteration_is_on(const DriverSettings& settings) {
  return settings.vol_iterate == 1 || settings.sur_iterate == 1 || settings.charge_iterate == 1;
}

void run_iterations(const DriverSettings& settings, const std::string& solver_program, int lock_fd,
                    IterationOutcome& outcome) {
  for (int d = 0; d < settings.max_iterations; ++d) {
    print_progress(d);
    write_iteration_files(settings, d);
    remove_solver_outputs(settings);
    const std::string solver_failure = run_solver_process(solver_program, lock_fd);
    // An empty string means the solver run succeeded; any other text is the reason and goes into
    // the message.
    if (!solver_failure.empty()) iteration_failed(d, solver_failure);
    if (settings.max_iterations > 1) append_iteration_line(d);

    SolverResults results;
    try {
      results = read_solver_results(settings);
    } catch (const DriverError& e) {
      // The detailed message is printed here because iteration_failed throws a new error that does
      // not contain it.
      std::fputs(e.what(), stderr);
      iteration_failed(d, "the solver's results could not be used");
    }
    bool volume_converged = true, surface_converged = true, charge_converged = true;
    // An update that fails part-way must not leave half an iteration in the
    // histories that are written for the completed ones.
    const VolumeIterationState volume_before = outcome.volume;
    const SurfaceIterationState surface_before = outcome.surface;
    const ChargeState charge_before = outcome.charge;
    try {
      if (settings.vol_iterate == 1)
        volume_converged = update_volume_resistivity(settings, results.stresses, d, outcome.volume);
      if (settings.sur_iterate == 1)
        surface_converged = update_surface_resistivity(settings, results.tangential, d, outcome.surface);
      if (settings.charge_iterate == 1)
        charge_converged = accumulate_charge(settings, results.areas, results.normal_fields, d, outcome.charge);
    } catch (const DriverError& e) {
      // All three states go back together: the volume update may already have succeeded when the
      // surface update throws.
      outcome.volume = volume_before;
      outcome.surface = surface_before;
      outcome.charge = charge_before;
      std::fputs(e.what(), stderr);
      iteration_failed(d, "the solver's results could not be used");
    }
    // Set only after every update has succeeded, so a failure at index 3 leaves 2 here and the
    // histories end with the last completed pass.
    outcome.last_iteration = d;
    // The result is the maximum over the iterations that are on: 0.4 percent for volume and 2.5
    // for surface give 2.5.
    outcome.largest_change_percent = 0.0;
    if (settings.vol_iterate == 1) outcome.largest_change_percent = outcome.volume.largest_change_percent;
    if (settings.sur_iterate == 1)
      outcome.largest_change_percent = std::max(outcome.largest_change_percent, outcome.surface.largest_change_percent);
    if (settings.charge_iterate == 1)
      outcome.largest_change_percent = std::max(outcome.largest_change_percent, outcome.charge.largest_change_percent);
    outcome.converged = iterations_finished(settings, volume_converged, surface_converged, charge_converged);
    if (outcome.converged) break;
  }
  if (!iteration_is_on(settings)) outcome.converged = true;
}
