// Everything one solver run owns. The entry creates it, every stage receives
// it by reference and uses the parts it needs.
#pragma once

#include <vector>

#include "solver/numerics/complex.h"
#include "solver/numerics/constant_tables.h"
#include "solver/numerics/system_matrix.h"
#include "solver/problem/problem_model.h"
#include "solver/problem/problem_record.h"
#include "solver/run/iteration_settings.h"
#include "solver/run/text_file.h"

struct RunState {
  double run_mode = 0.0;  // the command-line parameter
  int thread_count = 0;   // threads of the parallel loops, 0 for every core (results do not depend on it)
  ProblemModel model;
  ProblemRecord problem_record;  // the segments and values as norvex.in gives them
  IterationSettings settings;
  ConstantTables tables = make_constant_tables();

  // Per node / element, last_node + 5 entries each, zero-filled when created.
  std::vector<Complex> accumulated_charge;      // accumulated surface charge per node (over eps0)
  std::vector<double> normal_angle;              // rad, normal direction per node
  std::vector<double> element_half_area;         // per element
  std::vector<double> element_surface_resistance;// per element
  std::vector<Complex> external_rhs;            // external-field part of the right-hand side
  SystemMatrix system_matrix;                   // lives from the set-up to the charge report
  std::vector<Complex> charge_density;          // solved charge density per node (over eps0)

  // Results at the collocation nodes: potential (V) and, per side, the r and
  // z field components and the normal and tangential stresses (V/m).
  std::vector<Complex> node_potential;
  std::vector<Complex> node_er1, node_ez1, node_en1, node_et1;
  std::vector<Complex> node_er2, node_ez2, node_en2, node_et2;
  bool node_results_evaluated = false;  // the solving run's collocation evaluation is done
  int max_stress_node = 0;
  double max_stress_phase = 0.0;  // rad, time angle of the maximum stress

  TextFile report;  // "norvex.out", opened for appending
  // "norvex.ara" (driver's charge accumulation), written by the geometry
  // stage but renamed over the old file only once the solution has passed
  // its check (commit_held_results), so a failed solve keeps the old one.
  TextFile held_area_file;
};

// The report file every stage after the problem reader appends to.
inline constexpr const char* report_file_name = "norvex.out";
// Closes the report stream (checked) and opens it again for appending.
void reopen_report(RunState& run);
// Closes the report stream for good (checked).
void close_report(RunState& run);
