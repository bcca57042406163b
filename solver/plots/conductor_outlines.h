// The conductors as the line tracers see them: each conductor's nodes joined
// by straight chords, closed where the contour encloses metal. A traced step
// that crosses a chord has reached that conductor; a point enclosed by a
// closed outline lies inside the metal, where the field is not defined by
// the surface charges alone and no line can be traced.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "solver/evaluation/phasor_helpers.h"
#include "solver/problem/problem_model.h"

struct ConductorOutline {
  int boundary = 0;                 // 0-based boundary index (known-potential or floating conductor)
  std::vector<PlanePoint> corners;  // m, the chords run corner to corner
  bool encloses = false;            // the last corner joins the first: the outline has an inside
};

// Outlines of every conductor. A closed contour encloses its metal; an open
// one does too when its ends lie on the axis of symmetry (axisymmetric) or
// on the ground plane, which then complete it (through the origin when one
// end lies on each); such ends are put exactly on the axis or plane. Any
// other open contour is a thin sheet: it can be reached but has no inside.
//
// Inputs:
//   model  the discretized model
// Returns one outline per conductor (known or floating potential), in
// boundary order, its corners at the nodes (m).
std::vector<ConductorOutline> conductor_outlines(const ProblemModel& model);

struct OutlineCrossing {
  int boundary = 0;   // 0-based
  double fraction = 0.0;  // where along the step, 0 at its start and 1 at its end
  PlanePoint point;   // m
};

// The first chord that a step meets (the one nearest its start); a step
// that starts on a chord does not meet that chord there.
//
// Inputs:
//   outlines  the conductors' outlines
//   a, b      start and end of the step, m
// Returns the conductor, the fraction of the step and the crossing point
// (m), or none.
std::optional<OutlineCrossing> first_outline_crossing(std::span<const ConductorOutline> outlines, PlanePoint a,
                                                      PlanePoint b);

// The conductor whose outline encloses a point (even-odd rule; outlines
// without an inside never do).
//
// Inputs:
//   outlines  the conductors' outlines
//   p         the point, m
// Returns the first such conductor's boundary index (0-based), or none.
std::optional<int> enclosing_conductor(std::span<const ConductorOutline> outlines, PlanePoint p);

// The conductor whose chords pass nearest a point, within a reach.
//
// Inputs:
//   outlines  the conductors' outlines
//   p         the point, m
//   reach     the largest distance that counts, m
// Returns the nearest such conductor's boundary index (0-based), or none.
std::optional<int> conductor_within(std::span<const ConductorOutline> outlines, PlanePoint p, double reach);

// The conductor that a step runs into: the first chord it crosses, or else
// (a step from a point on an outline into the metal) the conductor that
// encloses its end, met at its start.
//
// Inputs:
//   outlines  the conductors' outlines
//   a, b      start and end of the step, m
// Returns the crossing (fraction 0 and point a for the enclosing case), or
// none.
std::optional<OutlineCrossing> step_into_conductor(std::span<const ConductorOutline> outlines, PlanePoint a,
                                                   PlanePoint b);
