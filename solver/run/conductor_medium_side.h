// Which side of a conductor's contour the metal fills and which the medium,
// told from the contour's shape: the field is the charge density over eps0
// on the medium side and zero in the metal, so a check of the solution must
// know which is which.
#pragma once

#include "solver/problem/problem_model.h"

enum class ConductorSides {
  medium_on_side1,  // a body: the metal lies to the left of travel, the normal points into the medium
  metal_on_side1,   // a body travelled the other way round: side 1 (the normal's side) is the metal
  sheet,            // a medium on both sides (an open contour with a free edge)
  undecided,        // an open contour that ends on another conductor: the body is shared
};

// The sides of conductor boundary b.
//
// Once the run has mapped the regions (model.conductor_face set), from the
// map: a body is medium_on_side1 whichever way it is travelled (the normal
// of one travelled into its metal is turned round), a conductor with a
// medium on both faces is a sheet, open or closed (the outer cylinder of a
// coaxial arrangement), one with both kinds of node undecided. Without a
// map (a model built by hand), from the contour's shape:
//
// A closed contour bounds its metal, unless another boundary lies inside
// it: then it is the wall of a cavity, and the medium is inside. An open
// contour whose ends both lie on the axis of rotation (axisymmetric) or on
// the ground plane is closed off by them and decided the same way; an open
// contour with an end elsewhere is a sheet, or, where that end meets another
// conductor, part of a body the contour alone does not bound (undecided).
// On the axis, on the plane and at another conductor mean within
// same_place_reach of the end node, so the decision does not depend on the
// unit of length or on where the origin lies.
//
// Inputs:
//   model  the discretized model
//   b      conductor boundary, 0-based, within 0..last_boundary
// Returns which side is the medium (see ConductorSides).
ConductorSides conductor_sides(const ProblemModel& model, int b);
