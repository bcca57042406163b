#include "solver/plots/trace_field_line.h"

#include <algorithm>
#include <cmath>

#include "solver/base/physical_constants.h"

namespace {

const double time_angle = 0.5 * pi;  // field lines show the real parts

// A field below this fraction of the last point's, next to a conductor, lies
// in the conductor's metal.
constexpr double collapse_fraction = 0.05;
// A conductor this many smallest steps ahead has been reached.
constexpr double touching_steps = 4.0;
// The longest step is at most this many first steps.
constexpr double most_step_growth = 1e4;
// The smallest step, as a fraction of the first.
constexpr double smallest_step_fraction = 1.0 / 1024.0;
// Step control of a third-order pair: the next step is the safety factor
// times the cube root of tolerance over error, within these bounds.
constexpr double safety = 0.9;
constexpr double most_shrink = 0.2;
constexpr double most_growth = 2.0;
// A step whose field turns by more than this (rad) between its ends has
// passed a point of vanishing field and is refused.
const double refused_turn = 0.5 * pi;

enum class Half { along, against };

struct Vector {
  double x = 0.0;
  double y = 0.0;
};

struct Direction {
  bool ok = false;
  Vector u;            // unit vector of travel
  double e = 0.0;      // V/m, the followed side's peak
  PlanePoint point;    // the point evaluated (r clamped to the axis)
};

Direction direction_at(const FieldProbe& probe, PlanePoint p, Half half) {
  const PointField f = probe(p.x, p.y);
  const bool side2 = follows_side2(f);
  const double er = instantaneous_value(side2 ? f.er2 : f.er1, time_angle);
  const double ez = instantaneous_value(side2 ? f.ez2 : f.ez1, time_angle);
  const double m = std::hypot(er, ez);
  if (!(m > 0.0) || !std::isfinite(m)) return Direction{false, {}, followed_peak(f), PlanePoint{f.r, f.z}};
  const double s = half == Half::against ? -1.0 : 1.0;
  return Direction{true, Vector{s * er / m, s * ez / m}, followed_peak(f), PlanePoint{f.r, f.z}};
}

PlanePoint advance(PlanePoint p, double h, Vector u) { return PlanePoint{p.x + h * u.x, p.y + h * u.y}; }

bool outside(const SearchWindow& w, PlanePoint p) {
  return p.x > w.x_hi || p.x < w.x_lo || p.y > w.y_hi || p.y < w.y_lo;
}

// Traces one half from the evaluated start, appending its points (the start
// itself belongs to half 0 and is stored by the caller).
LineEnding trace_half(const FieldProbe& probe, const Direction& from, Half half, const FieldLineTrace& trace,
                      std::vector<FieldLinePoint>& points, int already) {
  // already: points of this half stored before the call (half 0's start).
  const double smallest = trace.step * smallest_step_fraction;
  // (bounded, for a window far beyond the problem)
  const double longest = std::min(std::max(trace.step, trace.longest_step), most_step_growth * trace.step);
  auto store = [&](PlanePoint p, double e) { points.push_back(FieldLinePoint{p.x, p.y, e}); };
  const std::size_t first = points.size();
  auto stored = [&] { return already + static_cast<int>(points.size() - first); };
  // An end point lies on a conductor or on the plane: it shows the field of
  // the point before it.
  auto end_here = [&](PlanePoint p, double e_before, LineEnding how) {
    store(p, e_before);
    return how;
  };

  Direction at = from;
  if (!at.ok) return LineEnding{Ending::step_limit};
  Vector heading = at.u;  // direction of the last step taken
  double h = trace.step;
  for (;;) {
    if (stored() >= field_line_half_point_limit) return LineEnding{Ending::point_limit};
    PlanePoint next;
    Direction there;
    for (;;) {
      there = Direction{};
      // Bogacki-Shampine: three new evaluations per step, the last of which
      // starts the next step.
      const Vector k1 = at.u;
      const Direction d2 = direction_at(probe, advance(at.point, 0.5 * h, k1), half);
      const Direction d3 = d2.ok ? direction_at(probe, advance(at.point, 0.75 * h, d2.u), half) : Direction{};
      bool refused = !d2.ok || !d3.ok;
      double error = 0.0;
      if (!refused) {
        const Vector k2 = d2.u, k3 = d3.u;
        next = PlanePoint{at.point.x + h * (2.0 / 9.0 * k1.x + 1.0 / 3.0 * k2.x + 4.0 / 9.0 * k3.x),
                          at.point.y + h * (2.0 / 9.0 * k1.y + 1.0 / 3.0 * k2.y + 4.0 / 9.0 * k3.y)};
        if (trace.axisymmetric) next.x = std::max(next.x, 0.0);
        there = direction_at(probe, next, half);
        // A field that collapses next to a conductor has entered its metal
        // (the surface bulges beyond the outline's chords): the step is
        // refused, and the line so ends on the surface.
        const bool collapsed = there.ok && there.e < collapse_fraction * at.e &&
                               conductor_within(trace.conductors, next, trace.step).has_value();
        refused = !there.ok || collapsed || k1.x * there.u.x + k1.y * there.u.y < std::cos(refused_turn);
        if (!refused) {
          const Vector k4 = there.u;
          error = h * std::hypot(-5.0 / 72.0 * k1.x + 1.0 / 12.0 * k2.x + 1.0 / 9.0 * k3.x - 1.0 / 8.0 * k4.x,
                                 -5.0 / 72.0 * k1.y + 1.0 / 12.0 * k2.y + 1.0 / 9.0 * k3.y - 1.0 / 8.0 * k4.y);
          refused = error > trace.tolerance;
        }
      }
      if (refused) {
        // Near a conductor the stages may fall into the metal: the step is
        // cut to land half way to its outline, which the line so reaches
        // in a few steps.
        const std::optional<OutlineCrossing> ahead =
            step_into_conductor(trace.conductors, at.point, advance(at.point, h, k1));
        if (ahead && ahead->fraction * h <= touching_steps * smallest)
          return end_here(ahead->point, at.e, LineEnding{Ending::electrode, ahead->boundary});
        if (ahead) {
          h = std::max(0.5 * ahead->fraction * h, smallest);
          continue;
        }
      }
      if (refused && h <= smallest) {
        // Against the metal no step is taken any more: the field vanishes
        // just outside the chords where the surface bulges beyond them, and
        // within the evaluation's snapping distance of a thin sheet it is the
        // stored field of the sheet's other side. The line ends on the
        // outline straight ahead (along its last step or the field), if that
        // lies within a first step.
        for (const Vector towards : {heading, k1})
          if (const std::optional<OutlineCrossing> wall =
                  step_into_conductor(trace.conductors, at.point, advance(at.point, trace.step, towards)))
            return end_here(wall->point, at.e, LineEnding{Ending::electrode, wall->boundary});
        if (!there.ok) return LineEnding{Ending::step_limit};
      }
      if (!refused || h <= smallest) {
        const double grow = error > 0.0 ? safety * std::cbrt(trace.tolerance / error) : most_growth;
        h = std::clamp(h * std::clamp(grow, most_shrink, most_growth), smallest, longest);
        break;
      }
      h = std::max(0.5 * h, smallest);
    }

    // The step's chord ends the half where it first meets a conductor or
    // the ground plane.
    const std::optional<OutlineCrossing> crossing = step_into_conductor(trace.conductors, at.point, next);
    double plane_fraction = 2.0;
    if (next.y < 0.0) plane_fraction = at.point.y / (at.point.y - next.y);
    if (crossing && crossing->fraction <= plane_fraction)
      return end_here(crossing->point, at.e, LineEnding{Ending::electrode, crossing->boundary});
    if (plane_fraction <= 1.0) {
      const PlanePoint on_plane{at.point.x + (next.x - at.point.x) * plane_fraction, 0.0};
      return end_here(on_plane, at.e, LineEnding{Ending::plane});
    }
    store(there.point, there.e);
    const double moved = std::hypot(there.point.x - at.point.x, there.point.y - at.point.y);
    if (moved > 0.0) heading = Vector{(there.point.x - at.point.x) / moved, (there.point.y - at.point.y) / moved};
    at = there;
    if (outside(trace.window, at.point)) return LineEnding{Ending::left_window};
  }
}

}  // namespace

FieldLine trace_field_line(const FieldProbe& probe, PlanePoint start, const FieldLineTrace& trace) {
  FieldLine line;
  line.points.reserve(64);
  const Direction along = direction_at(probe, start, Half::along);
  line.points.push_back(FieldLinePoint{along.point.x, along.point.y, along.e});
  if (const std::optional<int> inside = enclosing_conductor(trace.conductors, along.point)) {
    line.n0 = 1;
    line.end0 = line.end1 = LineEnding{Ending::inside_conductor, *inside};
    return line;
  }
  line.end0 = trace_half(probe, along, Half::along, trace, line.points, 1);
  line.n0 = static_cast<int>(line.points.size());
  Direction against = along;
  against.u = Vector{-along.u.x, -along.u.y};
  line.end1 = trace_half(probe, against, Half::against, trace, line.points, 0);
  line.n1 = static_cast<int>(line.points.size()) - line.n0;
  return line;
}
