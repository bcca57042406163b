#include "solver/evaluation/point_angle_about_centre.h"

#include "solver/problem/geometric_measures.h"

float point_angle_about_centre(float r, float z, float rc, float zc) {
  const float unit_r = static_cast<float>(double(rc) + 1.0);
  return point_line_distance(r, unit_r, rc, z, zc, zc).angle;
}
