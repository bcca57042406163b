// The charge carried by one element: the linearly interpolated surface
// charge density integrated over the element's surface (axisymmetric: the
// ring it sweeps) or along it (planar: per unit depth).
#pragma once

#include <span>

#include "solver/base/complex.h"
#include "solver/numerics/constant_tables.h"
#include "solver/problem/problem_model.h"

// Charge of element e, in the unit of the densities times m^2 (planar: m):
// with charge_density per node (density / eps0, nodes 0..last_node) the
// result times eps0 is coulomb. Uses the element's geometry from model and
// the 16-point Gauss-Legendre rule of tables. Reads only.
Complex element_charge(const ProblemModel& model, std::span<const Complex> charge_density,
                       const ConstantTables& tables, int element);
