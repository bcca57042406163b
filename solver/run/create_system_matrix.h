// The system matrix of a run, refused up front when it cannot fit in memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "solver/numerics/system_matrix.h"

// Returns the bytes of the matrix of last_node + 5 rows of
// last_node + 5 entries, complex (16 bytes) or real (8 bytes).
std::uint64_t system_matrix_bytes(int last_node, SystemArithmetic arithmetic = SystemArithmetic::complex);

// Refuses, without allocating, a matrix that cannot fit: the run sequence
// asks before any stage whose cost grows with the problem.
//
// Inputs:
//   last_node   the problem's last node, 0-based
//   arithmetic  complex or real entries
// Throws RunError with the size needed (MiB or GiB) and the memory available
// when the matrix exceeds it.
void check_system_fits(int last_node, SystemArithmetic arithmetic = SystemArithmetic::complex);

// Refuses a compressed system that cannot fit.
//
// Inputs:
//   last_node  the problem's last node, 0-based
//   bytes      what the compressed solve may need
// Throws RunError with the size needed and the memory available when it
//   exceeds it.
void check_compressed_system_fits(int last_node, std::size_t bytes);

// Creates the system matrix after check_system_fits, without filling the
// rows of the nodes: the assembly (assemble_rows) zeroes each of them on the
// thread that builds it, so that the pages are first touched in parallel.
//
// Inputs:
//   last_node   the problem's last node, 0-based
//   arithmetic  complex or real entries
// Returns the matrix, rows and stride last_node + 5: rows 0..last_node
//   unwritten (to be assembled), the rows after them zero.
// Throws RunError as check_system_fits.
SystemMatrix create_system_matrix(int last_node, SystemArithmetic arithmetic = SystemArithmetic::complex);
