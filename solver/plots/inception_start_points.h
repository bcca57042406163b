// Where discharges can start: the surface points of conductors and
// insulators that face the gas (the medium of relative permittivity 1), each
// with the point just off the surface in the gas from which its field line
// is traced.
#pragma once

#include <span>
#include <vector>

#include "solver/evaluation/phasor_helpers.h"
#include "solver/plots/conductor_outlines.h"
#include "solver/problem/problem_model.h"
#include "solver/problem/region_map.h"

struct SurfaceStart {
  int boundary = 0;        // 0-based
  int node = 0;            // the node, or the start node of the element it lies on
  double fraction = 0.0;   // 0 at the node, along the element towards its end node
  bool insulator = false;  // on a dielectric interface (a surface discharge)
  int side = 1;            // the side of the result arrays that faces the gas (2: a sheet's other face)
  PlanePoint surface;      // m, on the surface
  PlanePoint start;        // m, just off it in the gas
  double surface_field = 0.0;  // V/m, stored peak at the node on the gas side (0 between nodes)
};

// Returns true when a point (m) lies in the gas: the first dielectric
// interface straight above it (along +z; +y planar) has the gas
// (permittivity 1) on its side, or no interface lies above it (the open
// space round the arrangement is gas). The interfaces are seen as the chords
// between their nodes.
bool lies_in_gas(const ProblemModel& model, PlanePoint p);

// The conductors as the line tracers see them, with one difference: a
// closed conductor traversed clockwise has its outer side (side 1, the
// normal's) facing inwards. It is a hollow electrode round the gas (the
// outer cylinder of a coaxial arrangement), whose metal lies outside, and
// it has no inside in which a start would be refused.
//
// Returns one outline per conductor, in boundary order (see
// conductor_outlines).
std::vector<ConductorOutline> inception_conductor_outlines(const ProblemModel& model);

// Every node facing the gas: conductor nodes whose face on a medium (side 1
// of the results; a sheet's both faces) is in a region of the gas (relative
// permittivity 1), and interface nodes with the gas on one side and an
// insulator on the other, that side taken.
//
// Inputs:
//   model         the discretized model
//   regions       its map of regions
//   normal_angle  per node, rad, the boundary normal into side 1; at least
//                 last_node + 1 entries
//   er1 ... ez2   the node results per side, V/m, at least last_node + 1 entries
//   conductors    inception_conductor_outlines(model)
// Returns the starts in node order, each with the stored peak field of its
// gas side (V/m).
std::vector<SurfaceStart> gas_facing_nodes(const ProblemModel& model, const RegionMap& regions,
                                           std::span<const double> normal_angle,
                                           std::span<const Complex> er1, std::span<const Complex> ez1,
                                           std::span<const Complex> er2, std::span<const Complex> ez2,
                                           std::span<const ConductorOutline> conductors);

// Points between the nodes of the elements on both sides of a start node, at
// fractions 1/4, 1/2 and 3/4 of each element, on the same side: where the
// stress peaks the line from a node may miss the point of lowest inception.
// Elliptic elements are followed on their arc; the normal turns from one
// node's to the other's.
//
// Inputs:
//   model         the discretized model
//   regions       its map of regions
//   normal_angle  per node, rad, at least last_node + 1 entries
//   at            a start at a node (from gas_facing_nodes)
//   conductors    inception_conductor_outlines(model)
// Returns the starts that face the gas (surface_field 0: no stored value
// between nodes).
std::vector<SurfaceStart> starts_between_nodes(const ProblemModel& model, const RegionMap& regions,
                                               std::span<const double> normal_angle,
                                               const SurfaceStart& at,
                                               std::span<const ConductorOutline> conductors);
