// A solved arrangement: what the evaluation, the post-processing options and
// the tools read. A solving run fills it; a run on stored results reads it
// back from norvex.q and norvex.rsl; nothing in it refers to files or to the
// console.
#pragma once

#include <vector>

#include "solver/base/complex.h"
#include "solver/evaluation/collocation_compression.h"
#include "solver/numerics/constant_tables.h"
#include "solver/problem/problem_model.h"
#include "solver/problem/region_map.h"

struct Solution {
  ProblemModel model;
  RegionMap regions;  // the faces of the arrangement and their media (empty until mapped)
  ConstantTables tables = make_constant_tables();

  // Per node, last_node + 5 entries each (0-based node index, zero-filled
  // when created).
  std::vector<double> normal_angle;      // rad, in [0, 2 pi): the boundary normal, pointing into side 1 (dielectric 1)
  std::vector<Complex> charge_density;   // solved surface-charge density (over eps0), V/m

  // Results at the collocation nodes, last_node + 5 entries each: potential
  // (V) and, per side, the r and z field components and the normal and
  // tangential stresses (V/m).
  std::vector<Complex> node_potential;
  std::vector<Complex> node_er1, node_ez1, node_en1, node_et1;
  std::vector<Complex> node_er2, node_ez2, node_en2, node_et2;
  bool node_results_evaluated = false;  // the node results above are filled in
  int max_stress_node = 0;              // node of the highest peak stress (0-based, as every node index)
  double max_stress_phase = 0.0;        // rad, time angle of the highest stress
  // Whether the node evaluation takes the far field from low-rank blocks
  // (a system solved in compressed form), and its outcome.
  CollocationCompression collocation_compression;
};
