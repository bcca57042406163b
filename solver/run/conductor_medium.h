// The dielectric next to each element of a conductor, from the interfaces
// around it: the free charge of a conductor is its total (free plus
// polarisation) charge times the relative permittivity of the medium that
// touches it.
#pragma once

#include <vector>

#include "solver/problem/problem_model.h"

// The medium on the field side (side 1) of every element of a conductor,
// probed just off each element's middle to the right of travel.
//
// Inputs:
//   model  the discretized model
//   b      conductor boundary, 0-based, within 0..last_boundary
// Returns the relative permittivities, one per element in element order
// (first node to last element); 0 for an element whose medium cannot be
// decided (or of no length). Without any interface the whole space is one
// medium of permittivity 1.
std::vector<double> conductor_element_permittivity(const ProblemModel& model, int b);
