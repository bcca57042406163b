#include "solver/evaluation/evaluation_reach.h"

#include <algorithm>
#include <cmath>
#include <limits>

double evaluation_reach(const ProblemModel& model) {
  double extent = 0.0;
  for (int n = 0; n <= model.last_node; ++n)
    extent = std::max({extent, std::fabs(double(model.node_r[n])), std::fabs(double(model.node_z[n]))});
  // Every arrangement has a node off the axis or the plane; the least
  // positive double keeps the reach above 0 all the same.
  return reach_per_extent * std::max(extent, std::numeric_limits<double>::min());
}

bool within_evaluation_reach(double reach, double r, double z) {
  return std::isfinite(r) && std::isfinite(z) && std::fabs(r) <= reach && std::fabs(z) <= reach;
}
