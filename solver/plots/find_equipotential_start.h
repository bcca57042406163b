// The point where an equipotential line starts: found by walking out from
// an electrode's nodes along their normals until the potential crosses the
// line's value.
#pragma once

#include <span>

#include "solver/evaluation/phasor_helpers.h"
#include "solver/plots/field_probe.h"
#include "solver/plots/search_window.h"
#include "solver/problem/problem_model.h"

struct StartSearch {
  int electrode = 0;         // boundary whose nodes are the candidates
  bool from_high = true;     // true: from the high electrode, nodes first to last, the potential falls outward;
                             // false: from the low electrode, nodes last to first, the potential rises
  double target = 0.0;       // V, instantaneous potential of the line
  double tolerance = 0.0;    // V, how close to the target a start point must be
  double theta = 0.0;        // rad, time angle of the instantaneous values
  double coarse_step = 0.0;  // m, step of the walk
};

struct EquipotentialStart {
  bool found = false;
  PlanePoint point;          // m, the start point
  double direction = 0.0;    // rad, direction of the field there
  int node = -1;             // the candidate node the walk started from
};

// Tries the electrode's nodes in turn; the first node whose walk reaches the
// target inside the window gives the start. A node is given up when its walk
// leaves the window, when the potential is already past the target at the
// node, when a step does not move the point, when the values stop being
// finite, or after a bounded number of evaluations. Writes nothing but the
// probe's scratch.
//
// Inputs:
//   probe         the field at a point
//   model         the discretized model
//   normal_angle  per node, rad, the boundary normal into dielectric 1 (the
//                 direction of the walk); at least last_node + 1 entries
//   search        the electrode (0-based boundary), order, target (V),
//                 tolerance (V), time angle (rad) and step (m)
//   window        the walk must stay inside it (m)
// Returns the start point (m), the field direction there (rad) and the node
// it came from; found false when no node's walk reaches the target.
EquipotentialStart find_equipotential_start(const FieldProbe& probe, const ProblemModel& model,
                                            std::span<const double> normal_angle, const StartSearch& search,
                                            const SearchWindow& window);
