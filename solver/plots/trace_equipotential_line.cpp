#include "solver/plots/trace_equipotential_line.h"

#include <algorithm>
#include <cmath>

#include "solver/base/physical_constants.h"
#include "solver/problem/geometric_measures.h"

namespace {


// A point this far (m) beyond a window edge has left the window.
constexpr double edge_margin = 1e-5;
// Newton steps per point; the potential converges quadratically, so a
// point that needs more is refused and the step shortened.
constexpr int newton_steps = 8;
// The Newton steps must not carry the point further off the predicted one
// than this fraction of the step: farther, it may have jumped to another
// branch of the same potential.
constexpr double largest_correction = 0.5;
// Turn of the tangent per step (rad): above the first the step is refused
// and halved, above the second the next step is halved, below the third it
// grows by half.
constexpr double refused_turn = 0.3;
constexpr double shorten_turn = 0.08;
constexpr double lengthen_turn = 0.02;
constexpr double lengthen_factor = 1.5;
// A step of at most this many smallest steps into a conductor has reached it.
constexpr double touching_steps = 4.0;
// The longest step is at most this many first steps.
constexpr double most_step_growth = 1e4;
// The smallest step, as a fraction of the first.
constexpr double smallest_step_fraction = 1.0 / 1024.0;
// A line that has been this many first steps away from its start closes
// when a step passes within half its length of the start.
constexpr double away_steps = 4.0;
// In planar geometry a line that has swept this many turns about the loop
// centre without closing has missed its start.
constexpr double missed_turns = 1.25;
// Within this of the axis or the plane (as a fraction of the first step)
// the line has reached it.
constexpr double on_line_fraction = 1e-6;

struct Vector {
  double x = 0.0;
  double y = 0.0;
};

Vector field_vector(const PointField& f, double theta) {
  const bool side2 = follows_side2(f);
  return Vector{instantaneous_value(side2 ? f.er2 : f.er1, theta), instantaneous_value(side2 ? f.ez2 : f.ez1, theta)};
}

// Unit tangent at right angles to the field, turned to continue `along`
// (the first tangent is the field direction plus a quarter turn).
bool tangent_of(Vector e, Vector along, Vector& t) {
  const double m = std::hypot(e.x, e.y);
  if (!(m > 0.0) || !std::isfinite(m)) return false;
  t = Vector{-e.y / m, e.x / m};
  if (t.x * along.x + t.y * along.y < 0.0) t = Vector{-t.x, -t.y};
  return true;
}

struct OnLine {
  bool ok = false;
  PlanePoint point;
  Vector field;
};

// Newton along the field from p: the potential falls along E at the rate
// |E|, so the point moves by (V - target) / |E|^2 along E.
OnLine correct_onto_line(const FieldProbe& probe, PlanePoint p, const LineTrace& line) {
  for (int k = 0; k <= newton_steps; ++k) {
    const PointField f = probe(p.x, p.y);
    p = PlanePoint{f.r, f.z};
    const double miss = instantaneous_value(f.potential, line.theta) - line.target;
    const Vector e = field_vector(f, line.theta);
    if (!std::isfinite(miss) || !std::isfinite(p.x) || !std::isfinite(p.y)) return {};
    if (std::fabs(miss) <= line.tolerance) return OnLine{true, p, e};
    const double e2 = e.x * e.x + e.y * e.y;
    if (!(e2 > 0.0) || k == newton_steps) return {};
    p = PlanePoint{p.x + miss / e2 * e.x, p.y + miss / e2 * e.y};
  }
  return {};
}

bool outside_window(const SearchWindow& w, PlanePoint p) {
  return p.x - w.x_hi > edge_margin || w.x_lo - p.x > edge_margin || p.y - w.y_hi > edge_margin ||
         w.y_lo - p.y > edge_margin;
}

// Angle (rad) swept about c when stepping from a to b, across the 0 / 2 pi seam.
double swept_angle(PlanePoint a, PlanePoint b, PlanePoint c) {
  const double a1 = direction_angle(a.x, a.y, c.x, c.y);
  double a2 = direction_angle(b.x, b.y, c.x, c.y);
  if (a1 > 1.5 * pi && a1 <= 2.0 * pi && a2 >= 0.0 && a2 < 0.5 * pi) a2 += 2.0 * pi;
  double d = std::fabs(a2 - a1);
  if (d > 1.5 * pi) d = std::fabs(d - 2.0 * pi);
  return d;
}

// Distance (m) of c from the segment a-b.
double distance_from_segment(PlanePoint c, PlanePoint a, PlanePoint b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double l2 = dx * dx + dy * dy;
  double t = l2 > 0.0 ? ((c.x - a.x) * dx + (c.y - a.y) * dy) / l2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(a.x + t * dx - c.x, a.y + t * dy - c.y);
}

double turn_between(Vector a, Vector b) { return std::acos(std::clamp(a.x * b.x + a.y * b.y, -1.0, 1.0)); }

// One way from the start along the tangent that continues `first_tangent`.
LineEnding trace_one_way(const FieldProbe& probe, const LineTrace& line, const SearchWindow& window,
                         const OnLine& from, Vector first_tangent, int point_limit, std::vector<PlanePoint>& points) {
  const double smallest = line.step * smallest_step_fraction;
  // (bounded, for a window typed in far beyond the problem)
  const double longest = std::min(std::max(line.step, line.longest_step), most_step_growth * line.step);
  const double on_line = on_line_fraction * line.step;

  OnLine at = from;
  const PlanePoint start = at.point;
  Vector tangent = first_tangent;
  if (!tangent_of(at.field, tangent, tangent)) return LineEnding{Ending::step_limit};

  double h = line.step;
  double swept = 0.0;
  bool been_away = false;
  points.push_back(start);
  for (;;) {
    if (outside_window(window, at.point)) return LineEnding{Ending::left_window};
    if (static_cast<int>(points.size()) >= point_limit) return LineEnding{Ending::point_limit};

    // Predict along the tangent, correct onto the line; refuse and halve a
    // step that the corrector cannot bring back, that turns too sharply or
    // that runs into a conductor (which is approached in ever shorter steps).
    OnLine next;
    Vector next_tangent;
    double turn = 0.0;
    for (;;) {
      const PlanePoint predicted{at.point.x + h * tangent.x, at.point.y + h * tangent.y};
      next = correct_onto_line(probe, predicted, line);
      bool refused = !next.ok;
      if (!refused) {
        refused = std::hypot(next.point.x - predicted.x, next.point.y - predicted.y) > largest_correction * h ||
                  !tangent_of(next.field, tangent, next_tangent);
      }
      if (!refused) {
        turn = turn_between(tangent, next_tangent);
        refused = turn > refused_turn;
      }
      // A step that would run into a conductor (or whose predictor already
      // lies beyond one, where the corrector fails) approaches it in ever
      // shorter steps; the last of them ends the line there.
      const std::optional<OutlineCrossing> crossing =
          step_into_conductor(line.conductors, at.point, next.ok ? next.point : predicted);
      if (crossing && h <= touching_steps * smallest) return LineEnding{Ending::electrode, crossing->boundary};
      if (!refused && !crossing) break;
      h *= 0.5;
      if (h < smallest) {
        // Against a conductor at the line's own potential the line runs
        // into the metal, where no step stays on it.
        if (const std::optional<int> near = conductor_within(line.conductors, at.point, line.step))
          return LineEnding{Ending::electrode, *near};
        return LineEnding{Ending::step_limit};
      }
    }

    const PlanePoint before = at.point;
    at = next;
    tangent = next_tangent;
    if (turn > shorten_turn) h = std::max(0.5 * h, smallest);
    else if (turn < lengthen_turn) h = std::min(lengthen_factor * h, longest);

    // Back at the start after having left it: the step passes it within
    // half its length.
    const double moved = std::hypot(at.point.x - before.x, at.point.y - before.y);
    if (been_away && distance_from_segment(start, before, at.point) < 0.5 * moved) {
      points.push_back(start);
      return LineEnding{Ending::closed};
    }
    been_away = been_away || std::hypot(at.point.x - start.x, at.point.y - start.y) > away_steps * line.step;

    if (line.axisymmetric && at.point.x <= on_line) {
      points.push_back(PlanePoint{0.0, at.point.y});
      return LineEnding{Ending::axis};
    }
    if (at.point.y <= on_line) {
      points.push_back(PlanePoint{at.point.x, std::max(at.point.y, 0.0)});
      return LineEnding{Ending::plane};
    }
    points.push_back(at.point);

    if (line.watch_loop) {
      swept += swept_angle(before, at.point, line.loop_centre);
      if (swept > missed_turns * 2.0 * pi) return LineEnding{Ending::not_closed};
    }
  }
}

}  // namespace

LineEnds trace_equipotential_line(const FieldProbe& probe, const LineTrace& line, const SearchWindow& window,
                                  std::vector<PlanePoint>& points) {
  const OnLine start = correct_onto_line(probe, line.start, line);
  if (!start.ok) return LineEnds{LineEnding{Ending::step_limit}, LineEnding{Ending::step_limit}};
  const Vector forward{std::cos(line.start_direction + 0.5 * pi), std::sin(line.start_direction + 0.5 * pi)};
  const LineEnding last = trace_one_way(probe, line, window, start, forward, line.point_limit, points);
  if (last.how == Ending::closed || last.how == Ending::not_closed) return LineEnds{last, last};

  // An open line has a second end behind its start: trace back from the
  // start and put those points before it. A start on the axis or on the
  // plane is that end already.
  const double on_line = on_line_fraction * line.step;
  if (line.axisymmetric && start.point.x <= on_line) return LineEnds{LineEnding{Ending::axis}, last};
  if (start.point.y <= on_line) return LineEnds{LineEnding{Ending::plane}, last};
  if (last.how == Ending::point_limit) return LineEnds{LineEnding{Ending::point_limit}, last};
  std::vector<PlanePoint> behind;
  const int room = line.point_limit - static_cast<int>(points.size()) + 1;
  const LineEnding first = trace_one_way(probe, line, window, start, Vector{-forward.x, -forward.y}, room, behind);
  // behind[0] is the start again; the rest go in front of it, far end first.
  if (behind.size() > 1) points.insert(points.begin(), behind.rbegin(), behind.rend() - 1);
  return LineEnds{first, last};
}
