// Creepage lengths, node normal angles, node areas and element surface
// resistances, with their listings and "norvex.ara".
#pragma once

#include "solver/run/run_state.h"

// Reads run.model, run.model.sur_rho (Ohm, per element) and the charge
// ranges of run.settings. Writes, each last_node + 5 entries:
//  - run.normal_angle: per node, rad in [0, 2 pi), the normal into
//    dielectric 1, bisected at the joints of straight segments;
//  - run.element_half_area: per element of a dielectric boundary, m^2
//    (planar: m per unit depth), 0 elsewhere;
//  - run.element_surface_resistance: per element of a dielectric boundary,
//    Ohm, 0 elsewhere.
// Appends the creepage lengths, normal angles (then closes and reopens the
// report) and node areas to run.report; with charge_iterate 1 writes the
// node areas of the charge ranges to "norvex.ara" (held in
// run.held_area_file until the run closes it, after the solution check).
void compute_boundary_geometry(RunState& run);
