// The assembly when every dielectric interface is taken to have zero normal
// field on its side 1 (the side the normal points into), whatever its
// materials: the dielectric row of node j states q_j + 2 En_j = right-hand
// side, En_j the normal field at j due to all charges (the field just off
// the interface on side 1 is En_j + q_j / 2). Conductor rows as in
// assemble_system.
#pragma once

#include <span>

#include "solver/numerics/assemble_system.h"

// The arguments of assemble_system; reads only the contours, normal_angle
// (per node, rad) and the tables: materials, resistivities, frequency and
// the external field are not used, and external_rhs is not written. Adds
// real coefficients to columns 0 to last_node of rows 0 to last_node of
// matrix. Rows on `threads` threads (0: every core), as in assemble_system.
void assemble_zero_normal_field(const ProblemModel& model, const InterfaceArrays& interfaces, double external_field,
                                double frequency, const ConstantTables& tables, SystemMatrix& matrix,
                                std::span<Complex> external_rhs, int threads = 0);
