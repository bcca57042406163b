// Whether the field kernel must subdivide an element for a field point that
// lies close to it.
#pragma once

#include "solver/problem/problem_model.h"

// Field point: node j. Element from node p to node q. Returns
// integration_mode_fine when node j lies within 1% of the element length of
// the line through p and q, integration_mode_medium within 10%, in both
// cases only where the foot of the perpendicular falls on the element;
// otherwise `mode` unchanged. Reads node_r, node_z (m) and the element data.
int near_element_mode(const ProblemModel& model, int j, int p, int q, int mode);

// The same with the element's length (element_length(p, model)) given, for
// callers that visit every element from many field points.
int near_element_mode(const ProblemModel& model, int j, int p, int q, int mode, double length);
