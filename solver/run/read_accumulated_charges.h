// The accumulated surface charges the iteration driver hands to the solver.
#pragma once

#include <span>
#include <string>

#include "solver/base/complex.h"

inline constexpr const char* accumulated_charge_file_name = "norvex.qin";

// Reads records of first node, last node and charge (C) until the end of the
// file; every node of a record gets the charge as the real part of its
// entry of accumulated_charge (per node; entries 0 to last_node may be
// written). A file that cannot be opened, a record that is cut short or not
// made of numbers, or a node outside 0 to last_node ends the run (RunError
// naming the file).
void read_accumulated_charges(const std::string& file_name, int last_node, std::span<Complex> accumulated_charge);
