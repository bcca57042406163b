// Whether the field kernel must subdivide an element for a field point that
// lies close to it.
#pragma once

#include "solver/problem/problem_model.h"

// The field kernel's integration mode for node j as field point and the
// element from node p to node q: integration_mode_fine when node j lies
// within 1% of the element length of the line through p and q,
// integration_mode_medium within 10%, in both cases only where the foot of
// the perpendicular falls on the element (neither angle at p nor at q more
// than 1e-6 rad beyond a right angle); otherwise `mode` unchanged. The line
// through the end nodes stands for an arc too.
//
// Inputs:
//   model  node_r, node_z (m) and the element data
//   j      the field point's node, 0..last_node
//   p, q   the element's start and end node, 0..last_node
//   mode   the mode to keep for a field point not close to the element
// Returns the mode.
int near_element_mode(const ProblemModel& model, int j, int p, int q, int mode);

// The same with the element's length given, for callers that visit every
// element from many field points.
//
// Inputs: as above, and
//   length  element_length(p, model), m
// Returns the mode, the same as the form above.
int near_element_mode(const ProblemModel& model, int j, int p, int q, int mode, double length);
