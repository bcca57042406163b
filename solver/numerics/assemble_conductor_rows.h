// The rows of conductor nodes, the same in both assemblies of the system.
//
// matrix: rows and columns per node; only entries of columns 0 to last_node
// of the named row(s) are added to (real parts). Node coordinates in m.
#pragma once

#include "solver/numerics/constant_tables.h"
#include "solver/numerics/system_matrix.h"
#include "solver/problem/problem_model.h"

// Row j of a known-potential conductor: the potential at node j due to all
// charges (its right-hand side, the conductor's potential, comes later).
void assemble_known_potential_row(const ProblemModel& model, int j, const ConstantTables& tables,
                                  SystemMatrix& matrix);

// Row j of floating conductor d, j not its last node: potential at node
// j + 1 minus potential at node j, due to all charges.
void assemble_potential_difference_row(const ProblemModel& model, int j, const ConstantTables& tables,
                                       SystemMatrix& matrix);

// Row j (the last node) of floating conductor d: the total charge of d,
// integrated over its surface (axisymmetric, m^2) or along its contour
// (planar, m per unit depth), by 16-point Gauss-Legendre on each element.
void assemble_charge_neutrality_row(const ProblemModel& model, int d, int j, const ConstantTables& tables,
                                    SystemMatrix& matrix);

// Dispatch by boundary type for row j of boundary d of type 1 or 3 (rows of
// other types are left as they are).
void assemble_conductor_row(const ProblemModel& model, int d, int j, const ConstantTables& tables,
                            SystemMatrix& matrix);

// Dispatch by boundary type for the rows of boundary d of type 1 or 3.
void assemble_conductor_rows(const ProblemModel& model, int d, const ConstantTables& tables, SystemMatrix& matrix);
