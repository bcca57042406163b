/*
 * Spreads charges given for ranges of nodes over a per-node array, checking each range against the
 * problem before writing it.
 */
#include "solver/run/read_accumulated_charges.h"

#include <cassert>

#include "solver/base/read_numbers.h"
#include "solver/base/text_file.h"

void read_accumulated_charges(const std::string& file_name, int last_node, std::span<Complex> accumulated_charge) {
  // The records are checked against last_node; the caller sizes the array to it.
  assert(accumulated_charge.size() >= std::size_t(last_node + 1));
  TextFile file = open_for_reading(file_name);
  int first = 0;
  while (read_int(file, first, "the first node of a record")) {
    const int last = require_int(file, "the last node of a record");
    const double charge = require_float(file, "the charge of a record");
    if (first < 0 || last < 0 || first > last_node || last > last_node)
      throw_bad_content(file, "the record of nodes " + std::to_string(first) + " to " + std::to_string(last) +
                                  " names a node outside 0 to " + std::to_string(last_node));
    // Both ends are included: a record "3 5 2e-9" sets nodes 3, 4 and 5. A later record overwrites
    // an earlier one, a first node above the last sets nothing, and nodes in no record keep their
    // value.
    for (int n = first; n <= last; ++n) accumulated_charge[n] = complex_make(charge, 0.0);
  }
}
