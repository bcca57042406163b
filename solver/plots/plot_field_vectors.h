// Run mode 4: field vectors at the boundary nodes, written to "norvex.vec".
//
// At every node-step-th node of every boundary an arrow along the
// instantaneous field, its length proportional to the instantaneous field
// strength and scaled so that the highest stress of the system is one
// vector unit long (a tenth of the geometry's extent, a twentieth in planar
// geometry, times the enlargement typed in). Dielectric-dielectric
// boundaries get one arrow per side. Only the stored node results are used.
#pragma once

#include <array>

#include "solver/evaluation/phasor_helpers.h"
#include "solver/evaluation/solution.h"

// The option: asks for the enlargement, the node interval and (a.c. above
// the time-angle limit) the time instants, then writes the arrows of every
// boundary to "norvex.vec" in the working directory.
//
// Inputs:
//   solution  the model and node results as solved or stored
//   threads   threads drawing the arrows (0: every core)
// Throws RunError naming the file when it cannot be written.
void plot_field_vectors(const Solution& solution, int threads);

// The polyline of one arrow: tail A, tip W, head ends H1, H2 as
// A, W, H1, W, H2, W, A (m).
using ArrowPolyline = std::array<PlanePoint, 7>;

struct ArrowScale {
  double vector_unit = 0.0;  // m, arrow length of the reference stress
  double reference_stress = 0.0;  // V/m, the higher side's peak at the node of maximum stress
};

// The scale of the arrows from the extent of the geometry and the highest
// stress: the stronger side at max_stress_node, or the strongest node of all
// when that is no valid node. A reference stress of 0 (no field anywhere)
// gives arrows of no length.
//
// Inputs:
//   solution     the model and node results (V/m)
//   enlargement  the factor typed in
// Returns the vector unit (m) and the reference stress (V/m).
ArrowScale arrow_scale(const Solution& solution, double enlargement);

// One arrow from the stored node results. Depends on nothing but its
// arguments, so the arrows may be drawn in any order.
//
// Inputs:
//   solution  the model and node results (V/m)
//   node      node index, 0-based, within 0..last_node
//   side      2 for side 2, anything else side 1
//   theta     time angle, rad
//   scale     from arrow_scale
// Returns the polyline, m.
ArrowPolyline field_arrow(const Solution& solution, int node, int side, double theta, const ArrowScale& scale);
