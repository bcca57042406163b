// The set-up and solution of a system in compressed form, for large
// problems: the entries are computed block by block where they are needed
// (the dense matrix is never formed), the far blocks approximated by low
// rank, the system solved by GMRES. A real system (d.c. and capacitive
// fields with insulating materials) keeps real entries and solves the real
// and imaginary parts of its right-hand side apart; a complex one (fields
// with conduction) is compressed and solved in complex arithmetic.
#pragma once

#include <span>
#include <string>

#include "solver/numerics/system_matrix.h"
#include "solver/run/run_state.h"

// What went wrong, or empty when the system was solved.
struct CompressedSolveFailure {
  std::string reason;  // a sentence for the message of the run; empty: solved
};

// Sets the system up in compressed form and solves it. The kernel geometry
// and the boundary geometry must be ready, the system not under the
// zero-normal-field condition.
//
// Inputs:
//   run         model, normals, areas, resistances, tables, thread count
//   rhs         per node, the right-hand side (external field, potentials
//               and accumulated charges), last_node + 1 values
//   arithmetic  real or complex entries, as the dense system would hold them
// Outputs:
//   run.charge_density   over eps0, V/m, when solved (last_node + 5 entries)
//   run.compressed_solve the method, compression, iterations and residual
// Returns the failure: a row that cannot be scaled, a right-hand side that
//   is not finite, a diagonal block that cannot be factorised, or an
//   iteration that does not converge.
CompressedSolveFailure solve_compressed_system(RunState& run, std::span<const Complex> rhs,
                                               SystemArithmetic arithmetic);

// Bytes the compressed solve of a problem of last_node + 1 nodes may need
// (blocks, vectors of the iteration), for the memory check.
//
// Inputs:
//   last_node   the problem's last node
//   arithmetic  real (8 bytes a stored value) or complex (16 bytes)
// Returns bytes.
std::size_t compressed_solve_bytes(int last_node, SystemArithmetic arithmetic = SystemArithmetic::real);
