// The accumulated surface charges the iteration driver hands to the solver.
#pragma once

#include <span>
#include <string>

#include "solver/base/complex.h"

inline constexpr const char* accumulated_charge_file_name = "norvex.qin";

// Reads records of first node, last node and charge until the end of the
// file; every node of a record gets the charge.
//
// Inputs:
//   file_name  the file (file_in of the run directory)
//   last_node  the problem's last node, 0-based
// Outputs:
//   accumulated_charge  per node, C (planar C/m) as the real part; entries
//                       0 to last_node may be written
// Throws RunError naming the file when it cannot be opened, a record is cut
// short or not made of numbers, or names a node outside 0 to last_node.
void read_accumulated_charges(const std::string& file_name, int last_node, std::span<Complex> accumulated_charge);
