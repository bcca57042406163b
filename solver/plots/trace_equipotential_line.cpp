#include "solver/plots/trace_equipotential_line.h"

#include <cmath>

#include "solver/problem/geometric_measures.h"

namespace {

const double pi = 4.0 * std::atan(1.0);

// A point this far (m) beyond a window edge has left the window.
constexpr double edge_margin = 1e-5;
// A line that has swept a full turn closes if it is back within this many
// steps of its start.
constexpr double closing_steps = 5.0;

bool leaves_window(const SearchWindow& w, PlanePoint p, bool first_point) {
  const double r = p.x, z = p.y;
  if (r < 0.0) return true;
  if (r - double(w.x_hi) > edge_margin) return true;
  // The start may sit on the inner r limit (a line starting on the axis).
  if (!first_point && r - double(w.x_lo) < edge_margin) return true;
  if (z - double(w.y_hi) > edge_margin) return true;
  return z - double(w.y_lo) < edge_margin;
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

}  // namespace

LineEnd trace_equipotential_line(const FieldProbe& probe, const LineTrace& line, const SearchWindow& window,
                                 std::vector<PlanePoint>& points) {
  PlanePoint p = line.start;
  double direction = static_cast<double>(double(line.start_direction) + 0.5 * pi);
  double swept = 0.0;
  const double closing_distance = closing_steps * double(line.step);
  for (;;) {
    const bool leaving = leaves_window(window, p, points.empty());
    points.push_back(p);
    if (leaving) return LineEnd::left_window;

    const PlanePoint before = p;
    p = offset_point(p.x, p.y, line.step, direction);

    if (line.watch_loop) {
      swept = static_cast<double>(double(swept) + swept_angle(before, p, line.loop_centre));
      if (double(swept) > 2.0 * pi) {
        const double back = std::hypot(double(p.x) - double(line.start.x), double(p.y) - double(line.start.y));
        if (back < closing_distance) {
          points.push_back(line.start);
          return LineEnd::closed;
        }
        if (back > closing_distance) return LineEnd::not_closed;
      }
    }

    const PointField f = probe(p.x, p.y);
    p = PlanePoint{f.r, f.z};
    direction = static_cast<double>(double(followed_field_direction(f, line.theta)) + 0.5 * pi);
    if (static_cast<int>(points.size()) >= line.point_limit) return LineEnd::too_long;
  }
}
