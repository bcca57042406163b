// The angle of a point about a centre, as the tracers and the near-element
// search measure it.
#pragma once

// The angle at a centre between a point and the +r direction.
//
// Inputs:
//   r, z    the point, m
//   rc, zc  the centre, m
// Returns the angle (rad, in [0, pi]) at (rc, zc) between (r, z) and
// (rc + 1, zc). The caller tells the lower half-plane apart by the sign of
// z - zc.
double point_angle_about_centre(double r, double z, double rc, double zc);
