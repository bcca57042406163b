// The dielectric next to each element of a conductor, from the map of
// regions: the free charge of a conductor is its total (free plus
// polarisation) charge times the relative permittivity of the medium that
// touches it.
#pragma once

#include <vector>

#include "solver/problem/problem_model.h"
#include "solver/problem/region_map.h"

// The medium on the faces of every element of a conductor that touch a
// medium (not its own metal), whichever way the conductor is travelled.
//
// Inputs:
//   model    the discretized model
//   regions  its map of regions (build_region_map)
//   b        conductor boundary, 0-based, within 0..last_boundary
// Returns the relative permittivities, one per element in element order
// (first node to last element); 0 for an element whose medium cannot be
// decided: no map, no face on a medium, or a sheet between two different
// media (its charge is then not one medium's).
std::vector<double> conductor_element_permittivity(const ProblemModel& model, const RegionMap& regions, int b);
