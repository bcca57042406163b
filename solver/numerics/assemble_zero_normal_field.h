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

// A block of those rows: the rows `rows` summed over the listed elements
// only, as assemble_system_rows forms a block of the usual system (the
// columns the elements touch receive exactly what the whole assembly gives
// them, in the same order). Neither the diagonal 1 of the dielectric rows
// nor any right-hand side is added.
//
// Inputs:
//   model, interfaces, tables  as assemble_zero_normal_field
//   rows      node indices, 0..last_node
//   elements  a subset of row_elements(model), in its order
//   triple    triple_points(model)
// Outputs:
//   target    adds to the mapped entries of the rows (see SystemMatrix's maps)
void assemble_zero_normal_field_rows(const ProblemModel& model, const InterfaceArrays& interfaces,
                                     const ConstantTables& tables, std::span<const int> rows,
                                     std::span<const RowElement> elements, std::span<const unsigned char> triple,
                                     SystemMatrix& target);
