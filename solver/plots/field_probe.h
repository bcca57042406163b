// How the line tracers see the field: one evaluation at a point, and the
// side of a dielectric interface they follow.
#pragma once

#include <functional>

#include "solver/evaluation/field_at_point.h"

// Evaluates the field at (r, z) (m). The solver's probe is field_at_point
// with a scratch LocateTable allocated once per option; the tracers call it
// once per step. The returned PointField::r, z is the point actually
// evaluated (r clamped to 0), from which a tracer continues.
using FieldProbe = std::function<PointField(double r, double z)>;

// Returns true when the tracers follow side 2 of an evaluation: on a
// dielectric-dielectric interface whose side 2 carries the stronger peak.
bool follows_side2(const PointField& f);

// Returns the peak field (V/m) of the side the tracers follow.
double followed_peak(const PointField& f);

// Direction of the instantaneous field vector of the followed side.
//
// Inputs:
//   f      the evaluation
//   theta  the time angle, rad
// Returns the direction, rad in [0, 2 pi) from the +r axis.
double followed_field_direction(const PointField& f, double theta);
