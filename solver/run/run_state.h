// Everything one solver run owns. The entry creates it, every stage receives
// it by reference and uses the parts it needs.
#pragma once

#include <filesystem>
#include <vector>

#include "solver/evaluation/solution.h"
#include "solver/numerics/system_matrix.h"
#include "solver/problem/problem_record.h"
#include "solver/run/compressed_solve_report.h"
#include "solver/run/iteration_settings.h"
#include "solver/run/run_options.h"
#include "solver/base/text_file.h"

// A solving run extends the solution with what only the run needs: the
// command line, the problem as read, the driver's inputs, the system and the
// open report.
struct RunState : Solution {
  // The command line and the environment, read once (start_run copies the
  // thread count and sets the run mode from them).
  RunOptions options;
  double run_mode = 0.0;  // the run mode the stages work in: the command line's, -1 for a solve
  // Where the run's files are read and written; empty for the working
  // directory (the command line). Messages name files by file_in(directory, name).
  std::filesystem::path directory;
  bool console = true;  // a solving run shows its summary on the console; a library run does not
  int thread_count = 0;   // threads of the parallel loops, 0 for every core (results do not depend on it)
  ProblemRecord problem_record;  // the segments and values as norvex.in gives them
  IterationSettings settings;

  // Per node / element, last_node + 5 entries each, zero-filled when created.
  std::vector<Complex> accumulated_charge;      // accumulated surface charge per node, C (planar C/m), real part
  std::vector<double> element_half_area;         // per element
  std::vector<double> element_surface_resistance;// per element
  std::vector<Complex> external_rhs;            // external-field part of the right-hand side
  SystemMatrix system_matrix;                   // lives from the set-up to the charge report
  CompressedSolveSummary compressed_solve;        // filled when the compressed solver ran

  TextFile report;  // "norvex.out", opened for appending
  // "norvex.ara" (driver's charge accumulation), written by the geometry
  // stage but renamed over the old file only once the solution has passed
  // its check (commit_held_results), so a failed solve keeps the old one.
  TextFile held_area_file;
};

// The report file every stage after the problem reader appends to.
inline constexpr const char* report_file_name = "norvex.out";
