#include "solver/plots/find_equipotential_start.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace {

// Before the first step nothing lies behind the walk; this stands for "far
// from any target" so that the near-zero acceptance below cannot fire.
constexpr double no_previous_potential = 1e6;
// Near a zero target the tolerance vanishes; two successive values below
// this many tolerances accept the point.
constexpr double near_zero_tolerances = 10.0;
// False-position refinements allowed per node beyond the steps that cross
// the window: a crossing converges in far fewer.
constexpr int max_refinements = 200;
// Upper bound on the coarse steps of one walk, for a step that is tiny
// against a (typed) window: a start 1000 coarse steps, 10000 line steps, out
// from its electrode is far beyond what a line of 2000 or 4000 points traces.
constexpr double max_walk_steps = 1000.0;

// Distance (m) of a point from the window, 0 inside.
double distance_from_window(const SearchWindow& w, double r, double z) {
  const double dr = std::max({double(w.x_lo) - r, 0.0, r - double(w.x_hi)});
  const double dz = std::max({double(w.y_lo) - z, 0.0, z - double(w.y_hi)});
  return std::hypot(dr, dz);
}

int evaluation_budget(const SearchWindow& w, double coarse_step) {
  const double diagonal = std::hypot(double(w.x_hi) - double(w.x_lo), double(w.y_hi) - double(w.y_lo));
  double steps = max_walk_steps;
  if (std::fabs(double(coarse_step)) > 0.0) steps = std::min(max_walk_steps, diagonal / std::fabs(double(coarse_step)));
  if (!std::isfinite(steps)) steps = max_walk_steps;
  return static_cast<int>(steps) + 2 + max_refinements;
}

enum class Walk { accepted, given_up };

struct WalkResult {
  Walk outcome = Walk::given_up;
  PlanePoint point;
  double direction = 0.0;
};

// The walk from one node (see the header for when it gives up).
WalkResult walk_from_node(const FieldProbe& probe, const ProblemModel& model, std::span<const double> normal_angle,
                          const StartSearch& s, const SearchWindow& window, int node, int budget) {
  PlanePoint p{model.node_r[node], model.node_z[node]};
  PlanePoint before = p;  // last point still on the electrode's side of the target
  double v_before = no_previous_potential;
  bool bracketed = false;
  double outside_before = distance_from_window(window, p.x, p.y);
  const double search_direction = normal_angle[node];
  const double zero_band = double(near_zero_tolerances) * double(s.tolerance);

  for (int evaluation = 0; evaluation < budget; ++evaluation) {
    const PointField f = probe(p.x, p.y);
    p = PlanePoint{f.r, f.z};
    const double v = instantaneous_value(f.potential, s.theta);
    if (!std::isfinite(v) || !std::isfinite(p.x) || !std::isfinite(p.y)) return {};

    const bool at_target = std::fabs(double(v) - double(s.target)) < double(s.tolerance) || v == s.target ||
                           (double(v) < zero_band && double(v_before) < zero_band);
    if (at_target) {
      if (!inside_window(window, p.x, p.y)) return {};
      return WalkResult{Walk::accepted, p, followed_field_direction(f, s.theta)};
    }

    const bool electrode_side = s.from_high ? v > s.target : v < s.target;
    if (electrode_side) {
      before = p;
      v_before = v;
      bracketed = true;
      // The walk runs on a straight ray and the window is a box: once the
      // ray is outside and not closing in, no later point can lie inside.
      const double outside = distance_from_window(window, before.x, before.y);
      if (outside > 0.0 && outside >= outside_before && evaluation > 0) return {};
      outside_before = outside;
      p = offset_point(p.x, p.y, s.coarse_step, search_direction);
      // A step too short to move the point never gets further.
      if (p.x == before.x && p.y == before.y) return {};
      continue;
    }

    // Past the target. At the node itself there is nothing to bracket with:
    // the target lies behind the electrode, this node cannot reach it.
    if (!bracketed) return {};
    const double t = (double(s.target) - double(v_before)) / (double(v) - double(v_before));
    const PlanePoint next{static_cast<double>(double(before.x) + (double(p.x) - double(before.x)) * t),
                          static_cast<double>(double(before.y) + (double(p.y) - double(before.y)) * t)};
    if (!std::isfinite(next.x) || !std::isfinite(next.y)) return {};
    if (next.x == p.x && next.y == p.y) {
      // The crossing is pinned down to the last bit:
      // this is the start, although the tolerance (zero for a zero target)
      // could not be met.
      if (!inside_window(window, p.x, p.y)) return {};
      return WalkResult{Walk::accepted, p, followed_field_direction(f, s.theta)};
    }
    p = next;
  }
  return {};
}

}  // namespace

EquipotentialStart find_equipotential_start(const FieldProbe& probe, const ProblemModel& model,
                                            std::span<const double> normal_angle, const StartSearch& search,
                                            const SearchWindow& window) {
  assert(search.electrode >= 0 && search.electrode <= model.last_boundary);
  assert(normal_angle.size() >= std::size_t(model.last_node + 1));
  const int first = boundary_first_node(model, search.electrode);
  const int last = boundary_last_node(model, search.electrode);
  const int budget = evaluation_budget(window, search.coarse_step);
  const int count = last - first + 1;
  for (int k = 0; k < count; ++k) {
    const int node = search.from_high ? first + k : last - k;
    const WalkResult w = walk_from_node(probe, model, normal_angle, search, window, node, budget);
    if (w.outcome == Walk::accepted) return EquipotentialStart{true, w.point, w.direction, node};
  }
  return {};
}
