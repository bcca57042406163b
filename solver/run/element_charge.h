// The charge carried by one element: the linearly interpolated surface
// charge density integrated over the element's surface (axisymmetric: the
// ring it sweeps) or along it (planar: per unit depth).
#pragma once

#include <span>

#include "solver/base/complex.h"
#include "solver/numerics/constant_tables.h"
#include "solver/problem/problem_model.h"

// The charge of one element, by the 16-point Gauss-Legendre rule over its
// parameter interval. Reads only.
//
// Inputs:
//   model           the discretized model (the element's geometry)
//   charge_density  per node, density over eps0, V/m; the element's start
//                   and end node are read
//   tables          the Gauss-Legendre rule
//   element         element index, 0-based (element i starts at node i)
// Returns the charge in the unit of the densities times m^2 (planar: m):
// times eps0 it is coulomb (planar: C/m). An element of no extent gives 0.
Complex element_charge(const ProblemModel& model, std::span<const Complex> charge_density,
                       const ConstantTables& tables, int element);
