// The angle of a point about a centre, as the tracers and the near-element
// search measure it.
#pragma once

// Angle (rad, in [0, pi]) at the centre (rc, zc) between the point (r, z)
// and the point (rc + 1, zc): the angle the two subtend at the centre. The
// caller tells the lower half-plane apart by the sign of z - zc.
double point_angle_about_centre(double r, double z, double rc, double zc);
