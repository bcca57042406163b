// Creepage lengths, node normal angles, node areas and element surface
// resistances, with their listings and "norvex.ara".
#pragma once

#include "solver/run/run_state.h"

// The geometry stage of a run: creepage lengths, normals, node areas and
// surface resistances.
//
// Inputs:
//   run  model (sur_rho: Ohm, per element), the charge ranges of settings,
//        the open report
// Outputs (each last_node + 5 entries):
//   run.normal_angle                per node, rad in [0, 2 pi), the normal
//                                   into dielectric 1, bisected at the joints
//                                   of straight segments
//   run.element_half_area           per element of a dielectric boundary, m^2
//                                   (planar: m per unit depth), 0 elsewhere
//   run.element_surface_resistance  per element of a dielectric boundary,
//                                   Ohm, 0 elsewhere
//   run.report                      the creepage lengths, normal angles (then
//                                   flushed) and node areas appended
//   run.held_area_file              with charge_iterate 1, "norvex.ara": the
//                                   node areas of the charge ranges, held
//                                   until the run closes it after the check
// Throws RunError naming a file that cannot be written.
void compute_boundary_geometry(RunState& run);
