/*
 * Asks the region map about both faces of each element and reduces the answers to one
 * permittivity.
 */
#include "solver/run/conductor_medium.h"

#include <cassert>
#include <cmath>

std::vector<double> conductor_element_permittivity(const ProblemModel& m, const RegionMap& regions, int b) {
  assert(b >= 0 && b <= m.last_boundary);
  std::vector<double> eps;
  for (int e = boundary_first_node(m, b); e <= boundary_last_element(m, b); ++e) {
    double found = 0.0;
    bool decided = true;
    for (const int side : {1, 2}) {
      const int r = side_region(regions, e, side);
      // The sign is tested first: a negative index would wrap to a huge size_t.
      if (r < 0 || regions.regions[std::size_t(r)].kind != RegionKind::medium) continue;
      const double p = regions.regions[std::size_t(r)].permittivity;
      // Faces of 2.2 and 2.2 give 2.2; 2.2 and 4.0 give 0.
      if (found != 0.0 && p != found) decided = false;
      found = p;
    }
    eps.push_back(decided ? found : 0.0);
  }
  return eps;
}
