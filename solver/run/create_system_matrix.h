// The system matrix of a run, refused up front when it cannot fit in memory.
#pragma once

#include <cstdint>

#include "solver/numerics/system_matrix.h"

// Bytes of the zero-filled matrix of last_node + 5 rows of last_node + 5
// complex entries.
std::uint64_t system_matrix_bytes(int last_node);

// Throws that RunError, without allocating, when the matrix cannot fit: the
// run sequence asks before any stage whose cost grows with the problem.
void check_system_fits(int last_node);

// Creates that matrix (rows and stride last_node + 5). Throws RunError with
// the size needed (MiB or GiB) if it exceeds the machine's physical memory.
SystemMatrix create_system_matrix(int last_node);
