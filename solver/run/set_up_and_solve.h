// Assembles the system of the charge densities, adds the diagonal, right-hand side and accumulated charges, scales the rows and solves (skipped for stored results).
#pragma once

#include "solver/run/run_state.h"

// The whole stage: prepares the kernel geometry (in every run mode, stored
// results included), creates external_rhs and system_matrix, and unless
// use_stored_results is 1 sets the system up and solves it.
//
// Inputs:
//   run  model, normals, areas, resistances, settings, accumulated charges
// Outputs:
//   run.charge_density  over eps0, V/m, last_node + 5 entries (zero-filled
//                       first)
//   run.report          the accumulated charge densities listed
// Throws RunError when the system cannot fit, or has no solution (after
// "\n Sorry ! No Solution Possible ! \n " on the console; charge_density
// then stays zero and nothing is written).
void set_up_and_solve(RunState& run);

// Resistivity of a material the problem gives no resistivity for (Ohm.m,
// surfaces Ohm): with it the conduction terms of the interface rows are
// below the rounding of the displacement terms.
inline constexpr double insulating_resistivity = 1e25;

// The arithmetic of the system: real for d.c. and capacitive a.c. fields
// whose materials are all insulating (every volume and surface resistivity
// at insulating_resistivity, none given by the driver), where the
// imaginary parts of the coefficients are only rounding, and under the
// driver's zero-normal-field condition, whose rows hold no material data;
// complex otherwise (the capacitive-resistive field, the driver's
// resistivities).
//
// Inputs:
//   run  model (field type, per-node and per-element resistivities after
//        the iteration inputs), settings
// Returns the arithmetic.
SystemArithmetic system_arithmetic(const RunState& run);

// The arithmetic a problem may need at most before the driver's inputs are
// read: complex for the capacitive-resistive field, real otherwise (for the
// memory check ahead of the stages; the matrix is checked again when it is
// created).
//
// Inputs:
//   model  the problem as read
// Returns the arithmetic.
SystemArithmetic system_arithmetic_bound(const ProblemModel& model);

// Whether the run solves its system in compressed form: by its choice
// (run.options.solver), or, when that is automatic, for a system (real or
// complex, under either interface condition) of at least
// compressed_solver_nodes nodes.
//
// Inputs:
//   run  solver choice, model
// Returns true for the compressed solver.
bool uses_compressed_solver(const RunState& run);

// Refuses, before any stage whose cost grows with the problem, a system
// that cannot fit in memory: the dense matrix or the compressed one, as the
// run will choose, real or complex by system_arithmetic_bound.
//
// Inputs:
//   model   the discretized problem
//   solver  the solver asked for
// Throws RunError as check_system_fits.
void check_solve_fits(const ProblemModel& model, SolverChoice solver);
// The same for a run: its model and solver choice.
void check_solve_fits(const RunState& run);

// The two halves of a solving run, for timing them apart: everything up to
// and including the row scaling (kernel preparation, matrix, assembly,
// diagonal, right-hand side, accumulated charges), then the linear solve;
// each throws as set_up_and_solve.
void assemble_and_scale(RunState& run);
void solve_scaled_system(RunState& run);
