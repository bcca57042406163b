#include "solver/plots/trace_field_line.h"

#include <cmath>

namespace {

const double pi = 4.0 * std::atan(1.0);
const double time_angle = 0.5 * pi;  // field lines show the real parts

// Points per half.
constexpr int half_point_limit = 2000;
// A start this close (V) to a half's end potential already lies on that end.
constexpr double already_at_end = 0.005;
// End tolerances (V) towards ground and towards the live electrode.
constexpr double ground_end_tolerance = 0.01;
constexpr double live_end_tolerance = 0.005;
// A field that falls below this fraction of the previous point's has
// entered a conductor.
constexpr double collapse_fraction = 0.05;

enum class Half { towards_ground, towards_live };

double line_direction(const PointField& f, Half half) {
  const double d = double(followed_field_direction(f, time_angle));
  return static_cast<double>(half == Half::towards_live ? d + pi : d);
}

PlanePoint midpoint(PlanePoint a, PlanePoint b) {
  return PlanePoint{static_cast<double>(0.5 * (double(a.x) + double(b.x))),
                    static_cast<double>(0.5 * (double(a.y) + double(b.y)))};
}

// Traces one half, appending its points; returns how many it stored.
int trace_half(const FieldProbe& probe, PlanePoint start, double step, Half half, bool has_end, double end_potential,
               std::vector<FieldLinePoint>& points) {
  const std::size_t first = points.size();
  auto count = [&] { return static_cast<int>(points.size() - first); };
  auto store = [&](PlanePoint p, double e) { points.push_back(FieldLinePoint{p.x, p.y, e}); };

  PointField f = probe(start.x, start.y);
  PlanePoint p{f.r, f.z};
  double e = followed_peak(f);
  if (half == Half::towards_ground) store(p, e);
  double v = complex_abs(f.potential);
  if (has_end && std::fabs(double(v) - double(end_potential)) < already_at_end) return count();

  double direction = line_direction(f, half);
  double e_before = 0.0;
  for (;;) {
    if (count() >= half_point_limit) break;
    const PlanePoint before = p;
    p = offset_point(p.x, p.y, step, direction);
    if (p.y < 0.0) break;  // the ground plane: the step across it is dropped
    f = probe(p.x, p.y);
    p = PlanePoint{f.r, f.z};
    e = followed_peak(f);
    if (double(e) < collapse_fraction * double(e_before)) {
      store(p, e);
      break;
    }
    v = complex_abs(f.potential);
    e_before = e;
    if (has_end) {
      // Past the end potential: the end lies between the last two points.
      // The midpoint keeps the field of the point beyond.
      const double miss = std::fabs(double(v) - double(end_potential));
      if (half == Half::towards_ground) {
        if (v < end_potential) p = midpoint(before, p);
        if (miss < ground_end_tolerance || v < end_potential) {
          store(p, e);
          break;
        }
      } else {
        if (v > end_potential) p = midpoint(before, p);
        if (miss < live_end_tolerance || v > end_potential) {
          store(p, e);
          break;
        }
      }
    }
    store(p, e);
    direction = line_direction(f, half);
  }
  // The end point lies in or on a conductor, or is a midpoint: it shows the
  // field of the point before it. A lone start point keeps its own.
  if (points.size() >= 2) points.back().e = points[points.size() - 2].e;
  return count();
}

}  // namespace

FieldLine trace_field_line(const FieldProbe& probe, PlanePoint start, double step, const FieldLineEnds& ends) {
  FieldLine line;
  line.points.reserve(2 * half_point_limit);
  line.n0 = trace_half(probe, start, step, Half::towards_ground, ends.has_ground, ends.ground_potential, line.points);
  if (line.n0 < half_point_limit)
    line.n1 = trace_half(probe, start, step, Half::towards_live, ends.has_live, ends.live_potential, line.points);
  return line;
}
