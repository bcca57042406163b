/*
 * Measures the angle at the centre against a helper point one metre along +r.
 */
#include "solver/evaluation/point_angle_about_centre.h"

#include "solver/problem/geometric_measures.h"

double point_angle_about_centre(double r, double z, double rc, double zc) {
  const double unit_r = static_cast<double>(double(rc) + 1.0);
  return point_line_distance(r, unit_r, rc, z, zc, zc).angle;
}
