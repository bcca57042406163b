// The assembly when every dielectric interface is taken to have zero normal
// field on its side 1 (the side the normal points into), whatever its
// materials: the dielectric row of node j states q_j + 2 En_j = right-hand
// side, En_j the normal field at j due to all charges (the field just off
// the interface on side 1 is En_j + q_j / 2). Conductor rows as in
// assemble_system.
#pragma once

#include <span>

#include "solver/numerics/assemble_system.h"

// Every row of the system with the zero-normal-field rows in place of the
// dielectric rows. The arguments are those of assemble_system, so that the
// set-up calls either; rows on `threads` threads (0: every core), as there.
// A triple point's row gets no coefficients (only the set-up's diagonal).
//
// Inputs:
//   model       the contours; kernel geometry prepared
//   interfaces  only normal_angle is read (per node, rad, at least
//               last_node + 1 entries)
//   external_field, frequency  not used (nor are materials and resistivities)
//   tables      Gauss rules (and element rules, if stored)
//   threads     0 for every core
// Outputs:
//   matrix        adds real coefficients to columns 0..last_node of rows
//                 0..last_node: 2 x the normal-field coefficients
//                 (dimensionless) in a dielectric row
//   external_rhs  not written
void assemble_zero_normal_field(const ProblemModel& model, const InterfaceArrays& interfaces, double external_field,
                                double frequency, const ConstantTables& tables, SystemMatrix& matrix,
                                std::span<Complex> external_rhs, int threads = 0);
