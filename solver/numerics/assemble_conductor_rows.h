// The rows of conductor nodes, the same in both assemblies of the system.
//
// matrix: rows and columns per node (node indices 0-based); only the real
// parts of entries of columns 0 to last_node of the named row(s) are added
// to, so the matrix must be zero-filled first. Node coordinates in m; the
// unknowns are the surface charge densities over eps0 (V/m) at the nodes.
#pragma once

#include <span>

#include "solver/numerics/coefficient_kernels.h"
#include "solver/numerics/constant_tables.h"
#include "solver/numerics/system_matrix.h"
#include "solver/problem/problem_model.h"

// Row j of a known-potential conductor: the potential at node j due to all
// charges (and their images), summed element by element in element order.
// Its right-hand side, the conductor's potential (plus E0 z_j, the external
// field's potential -E0 z taken over), comes later (the set-up).
//
// Inputs:
//   model   the problem, kernel geometry prepared; node j in 0..last_node
//   j       the row's node, 0-based
//   tables  Gauss rules (and element rules, if stored)
// Outputs:
//   matrix  row j, columns 0..last_node: adds the potential coefficients
//           of every node (V per V/m of density over eps0, that is m)
void assemble_known_potential_row(const ProblemModel& model, int j, const ConstantTables& tables,
                                  SystemMatrix& matrix);

// Row j of a floating conductor, j not its last node: potential at node
// j + 1 minus potential at node j, due to all charges. With the set-up's
// right-hand side, E0 (z_(j+1) - z_j) for the external field's potential
// -E0 z, it states that the conductor's total potential is one value.
//
// Inputs:
//   model   the problem, kernel geometry prepared; j + 1 <= last_node and
//           node j + 1 on the same conductor
//   j       the row's node, 0-based
//   tables  Gauss rules (and element rules, if stored)
// Outputs:
//   matrix  row j, columns 0..last_node: adds the differences of the
//           potential coefficients at nodes j + 1 and j
void assemble_potential_difference_row(const ProblemModel& model, int j, const ConstantTables& tables,
                                       SystemMatrix& matrix);

// Row j (the last node) of floating conductor d: the total charge of d,
// each element's linearly varying density integrated over its surface
// (axisymmetric: the ring it sweeps, 2 pi r ds, m^2) or along its contour
// (planar: ds, m per unit depth), by 16-point Gauss-Legendre on each
// element. With the right-hand side 0, the conductor carries no net charge.
//
// Inputs:
//   model   the problem; d in 0..last_boundary, j a node index 0..last_node
//   d       the floating conductor's boundary index, 0-based
//   j       the row's node (the boundary's last node)
//   tables  the 16-point rule
// Outputs:
//   matrix  row j, columns of d's nodes: adds the integrals of the two shape
//           functions of every element of d (m^2; planar m)
void assemble_charge_neutrality_row(const ProblemModel& model, int d, int j, const ConstantTables& tables,
                                    SystemMatrix& matrix);

// Row j of boundary d by the boundary's kind: known potential, potential
// difference (floating, j not its last node) or charge neutrality
// (floating, j its last node). Rows of an interface are left as they are.
//
// Inputs:
//   model, tables  as above
//   d       boundary index, 0..last_boundary
//   j       a node of boundary d (first_node..last_node of d)
// Outputs:
//   matrix  row j, as the row's own function adds it
void assemble_conductor_row(const ProblemModel& model, int d, int j, const ConstantTables& tables,
                            SystemMatrix& matrix);

// Row j of boundary d as assemble_conductor_row, summed over the listed
// elements only (a block of the system: the columns those elements touch;
// the neutrality row takes every element of d, as it always does).
//
// Inputs:
//   model, tables, d, j  as assemble_conductor_row
//   elements  a subset of row_elements(model), in its order
// Outputs:
//   matrix  row j, as assemble_conductor_row adds it, from those elements
void assemble_conductor_row_of_elements(const ProblemModel& model, int d, int j,
                                        std::span<const RowElement> elements, const ConstantTables& tables,
                                        SystemMatrix& matrix);

// Every row of boundary d (its nodes first_node..last_node), each by
// assemble_conductor_row: nothing is added for an interface.
//
// Inputs:
//   model, tables  as above
//   d       boundary index, 0..last_boundary
// Outputs:
//   matrix  the rows of d's nodes, columns 0..last_node
void assemble_conductor_rows(const ProblemModel& model, int d, const ConstantTables& tables, SystemMatrix& matrix);
