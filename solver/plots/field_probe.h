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

// True when the tracers follow side 2: on a dielectric-dielectric interface
// whose side 2 carries the stronger field.
bool follows_side2(const PointField& f);

// The peak field (V/m) of the side the tracers follow.
double followed_peak(const PointField& f);

// Direction (rad, [0, 2 pi)) of the instantaneous field vector of the
// followed side at time angle theta (rad).
double followed_field_direction(const PointField& f, double theta);
