// What the iteration driver hands to the solver in run mode 0 (the "v_"
// files). Every other run keeps these defaults.
#pragma once

#include <vector>

struct IterationSettings {
  int iterate_flag = 0;          // read; no further use
  int null_condition = 0;        // 1: zero normal field on side 1 of dielectric boundaries
  int vol_iterate = 0;           // 1: the driver iterates volume resistivities
  int last_vol_boundary = -1;    // index of the last entry of vol_boundaries
  int vol_pass = 1;              // 1 first iteration, 2 later iterations
  std::vector<int> vol_boundaries;  // boundaries (0-based) with iterated volume resistivity
  int vol_node_count = 0;        // records expected in "v_norvex.vol"
  int sur_point_file_flag = 0;   // 1: read "rho_sur_pnt.in"
  int sur_iterate = 0;           // 1: the driver iterates surface resistivities
  int last_sur_range = -1;       // index of the last surface range
  int sur_pass = 1;              // 1 first iteration, 2 later iterations
  int sur_element_total = 0;     // first line of "norvex.etan"
  std::vector<int> sur_range_first, sur_range_last;      // elements, per surface range
  int charge_iterate = 0;        // 1: the driver iterates accumulated charges
  int last_charge_range = -1;    // index of the last charge range
  int charge_pass = 0;           // 0 first iteration, 1 later iterations
  std::vector<int> charge_range_first, charge_range_last;  // nodes, per charge range
  int initial_charge_flag = 0;   // 1: accumulated charges from "norvex.qin"
};
