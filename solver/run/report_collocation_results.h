// The collocation results of a run: "norvex.rsl", the listing of the
// potential and field on both sides of every collocation node, the highest
// stresses and the maximum stress of the system.
#pragma once

#include "solver/run/run_state.h"

// Writes the node results evaluated (or read back) before.
//
// Inputs:
//   run  model, node results (V, V/m) with node_results_evaluated (or stored
//        results), max_stress_node, settings, directory
// Outputs:
//   "norvex.rsl"  the node of the highest stress, then the nine results of
//                 every node, boundary by boundary
//   "norvex.en"   with charge_iterate 1, the normal fields for the driver
//   run.report    the listings, the highest stresses and the maximum stress
//                 appended (flushed)
// Throws RunError for a node result that is not finite (before "norvex.rsl"
// is opened, so a refused run keeps the earlier file) or a file that cannot
// be written.
void report_collocation_results(RunState& run);
