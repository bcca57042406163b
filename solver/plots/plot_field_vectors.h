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

void plot_field_vectors(const Solution& solution, int threads);

// The polyline of one arrow: tail A, tip W, head ends H1, H2 as
// A, W, H1, W, H2, W, A (m).
using ArrowPolyline = std::array<PlanePoint, 7>;

struct ArrowScale {
  double vector_unit = 0.0;  // m, arrow length of the reference stress
  double reference_stress = 0.0;  // V/m, the higher side's peak at the node of maximum stress
};

// Extent of the geometry and the highest stress give the scale; a reference
// stress of 0 (no field anywhere) gives arrows of no length.
ArrowScale arrow_scale(const Solution& solution, double enlargement);

// The arrow of side 1 or 2 at node n at time angle theta (rad), from the
// stored node results of run. Depends on nothing but its arguments, so the
// arrows may be drawn in any order.
ArrowPolyline field_arrow(const Solution& solution, int node, int side, double theta, const ArrowScale& scale);
