// The driver's settings, read once from "vferrin.in" (with the resistivity
// tables of the iterations that are on).
#pragma once

#include <vector>

#include "driver/resistivity_table.h"

struct DriverSettings {
  int iterate_flag = 0;         // 1: iterative run; otherwise one plain solver run
  int null_condition = 0;       // 1: zero normal field on side 1 (off when iterating)
  int sur_point_file_flag = 0;  // 1: solver reads "rho_sur_pnt.in" (off under null_condition)
  int initial_charge_flag = 0;  // 1: solver starts from "norvex.qin" (off under null_condition or iterating)
  int vol_iterate = 0;          // 1: volume-resistivity iteration
  std::vector<int> vol_boundaries;  // dielectric boundaries, 0-based, in file order (at least one entry)
  int stress_component = 0;     // stress of "norvex.ernt" that drives rho: 1 resultant, 2 normal, 3 tangential
  int vol_history_step = 1;     // every how many iterations a history column is written (at least 1)
  int sur_iterate = 0;          // 1: surface-resistivity iteration
  std::vector<int> sur_range_first, sur_range_last;  // per element range: first and last element
  int sur_element_total = 0;    // sum over the element ranges of last - first + 1
  int sur_history_step = 1;     // as vol_history_step, for the surface histories
  int charge_iterate = 0;       // 1: charge accumulation (off when a resistivity iteration is on)
  std::vector<int> charge_range_first, charge_range_last;  // per node range: first and last node
  int max_iterations = 1;       // the largest number of solver runs (1 unless iterating)
  double tolerance_percent = 0;  // convergence tolerance, percent
  ResistivityTable vol_table;   // "rho_vol.in", read only when vol_iterate is 1
  ResistivityTable sur_table;   // "rho_sur.in", read only when sur_iterate is 1
};
