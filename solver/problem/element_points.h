// Points along an element's own curve (on the arc of an elliptic element,
// not its chord), for the checks that compare distances with fractions of an
// element: the sagitta of a coarse arc's chord is a few percent of the
// element.
#pragma once

#include <string>
#include <vector>

#include "solver/problem/problem_model.h"
#include "solver/problem/region_map.h"

// The point at a fraction of an element's parameter range (through the
// element geometry), its nodes exactly at 0 and 1.
//
// Inputs:
//   model     the discretized model
//   element   element index, 0-based
//   fraction  0 at its start node, 1 at its end node
// Returns the point, m.
RegionPoint point_along_element(const ProblemModel& model, int element, double fraction);

// Returns true for an element kind whose curve leaves its chord (the arc):
// it is followed by points along it.
bool is_curved(ElementKind kind);

// The element as a chain of pieces: its start node, points along an arc,
// its end node.
//
// Inputs:
//   as point_along_element; pieces  chords an arc element is followed by (>= 1)
// Returns pieces + 1 points for an arc, 2 for a straight element, m.
std::vector<RegionPoint> element_chain(const ProblemModel& model, int element, int pieces);

// A point for a message: "(r, z)" with 6 significant digits, rounding noise
// of a point on the axis or the plane shown as 0.
std::string point_text(RegionPoint p);
