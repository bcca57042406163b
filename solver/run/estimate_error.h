// The error estimate of a solution: the problem solved as given and again
// with every segment's element count doubled, each in a private temporary
// directory. The user's directory gets only "norvex.sum": the summary of
// the given mesh followed by the estimate, which is printed on the console
// as well.
#pragma once

#include <string>
#include <vector>

#include "solver/run/run_options.h"

// Solves the working directory's problem on both meshes and writes
// "norvex.sum" there: the change of every boundary's highest stress and
// charge between the two meshes and the Richardson estimate of the given
// mesh's error assuming second-order convergence.
//
// Inputs:
//   options  the run's options (its thread count); each mesh goes through
//            the whole run sequence with them
// Throws RunError when norvex.in or fnam.in cannot be opened, when a
// solution fails (its message, the checks' refusals included), or when the
// temporary directory cannot be used.
void estimate_error(const RunOptions& options);

// One mesh's values, one record per boundary.
struct MeshValues {
  int elements = 0;
  std::vector<int> types;             // per boundary
  std::vector<double> highest_stress; // V/m, per boundary (interfaces: the higher side)
  std::vector<double> charge;         // C (planar C/m), magnitude of the total charge
};
// The estimate's text from the two meshes' values.
//
// Inputs:
//   given, doubled  the values of the given and the doubled mesh
//   planar          planar geometry (charges per metre)
// Returns the text appended to the summary and printed.
std::string estimate_text(const MeshValues& given, const MeshValues& doubled, bool planar);
