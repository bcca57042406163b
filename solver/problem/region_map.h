// The regions of an arrangement: the faces into which the discretized
// contours, the grounded plane and (axisymmetric) the axis divide the
// half-plane of the problem, each with the sides of the boundaries around
// it and the medium that fills it. Everything that asks "which medium lies
// on this side" reads this map, so the answer does not depend on the
// direction in which a contour happens to be written.
#pragma once

#include <cstdio>
#include <vector>

#include "solver/problem/problem_model.h"

enum class RegionKind : int {
  medium = 0,  // a dielectric or the gas
  metal = 1,   // the inside of one conductor
};

struct RegionPoint {
  double r = 0.0, z = 0.0;  // m (planar: x, y)
};

struct RegionSide {
  int boundary = 0;  // 0-based
  int side = 1;      // 1 the normal's (right-hand) side, 2 the left-hand side
};

struct Region {
  RegionKind kind = RegionKind::medium;
  bool bounded = true;
  double permittivity = 1.0;  // relative; 0 for metal
  double resistivity = 1e25;  // Ohm m, as declared; 0 for metal
  RegionPoint inside;         // m, a point inside the region
  std::vector<RegionSide> sides;  // the boundary sides that face it, by boundary then side
  // The outline as closed loops (the last point not repeated); the region is
  // their even-odd fill. The unbounded region's loops are its holes.
  std::vector<std::vector<RegionPoint>> loops;
  bool declared = false;  // an interface side declares its medium
  // Open interfaces (0-based) that end free inside the region, a medium on
  // each of their sides: the two media meet round the free end (a layer cut
  // off far away), and the region takes the medium of the other sides
  // around it, else of such an interface's side 1.
  std::vector<int> free_ends;
};

struct RegionMap {
  std::vector<Region> regions;
  int unbounded = 0;  // index of the one unbounded region
  // Per element (index = its start node, last_node + 1 entries): the region
  // on side 1 and on side 2; -1 where no element starts (the last node of
  // an open boundary).
  std::vector<int> side1_region, side2_region;
  // Per node, last_node + 1 entries: 1 where an interface ends on a
  // conductor node (both nodes are marked).
  std::vector<char> triple_point;
  // Per node, last_node + 1 entries (normal_side for interface nodes): how
  // the conductor's faces meet the media; the run copies it into the model.
  std::vector<ConductorFace> conductor_face;
};

// Builds the map of regions from the discretized contours and gives every
// region its medium.
//
// Inputs:
//   model  the discretized model, its contours checked (no crossings); the
//          resistivities per boundary as read (before any per-node spread)
// Outputs:
//   echo   warnings appended (may be null), also on the error stream: a
//          probably reversed interface (the unbounded region is not the gas
//          while a closed region is)
// Returns the map: regions numbered from 0, the unbounded one among them.
// Throws RunError "Error in norvex.in: ..." when two sides declare one
// region's permittivity (or, field type 2, resistivity) differently (the
// two sides of an interface that ends free in it aside),
// naming a point inside it, the boundaries and what each declares.
RegionMap build_region_map(const ProblemModel& model, std::FILE* echo);

// The region that holds a point, by the even-odd rule over each bounded
// region's loops (the smallest holding region wins); the unbounded region
// for a point in none of them.
//
// Inputs:
//   map  from build_region_map
//   p    m, the point
// Returns the region index, 0-based.
int region_at(const RegionMap& map, RegionPoint p);

// Returns true when node (0-based) is a triple point: an interface ending on
// a conductor node, or that conductor node.
bool is_triple_point(const RegionMap& map, int node);

// The region facing one side of an element.
//
// Inputs:
//   element  element index, 0-based (its start node)
//   side     1 (the normal's side) or 2
// Returns the region index, 0-based; -1 for an index where no element starts.
int side_region(const RegionMap& map, int element, int side);

