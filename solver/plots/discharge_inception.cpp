#include "solver/plots/discharge_inception.h"

#include <algorithm>
#include <cmath>

#include "solver/base/physical_constants.h"
#include "solver/evaluation/field_at_point.h"
#include "solver/evaluation/phasor_helpers.h"
#include "solver/plots/conductor_outlines.h"
#include "solver/plots/field_probe.h"
#include "solver/plots/plot_field_line.h"
#include "solver/plots/trace_field_line.h"
#include "solver/evaluation/solution.h"

namespace {


// The search stops at the factor that takes the highest surface field to
// this many times the critical field: far beyond the fields at which the
// measured coefficients hold.
constexpr double most_overstress = 10.0;
// Neighbouring samples whose fields differ by more than this fraction get a
// sample between them: the tracer's step follows the line's curvature, not
// the fall of the field, which alpha_eff magnifies.
constexpr double sample_spread = 0.01;
constexpr int most_halvings = 12;
constexpr double most_jump = 2.0;

// The a.c. field is followed at the instant of the peak at the start point:
// every phasor is turned so that its real part is the value at that instant
// (the tracers take real parts).
Complex turned(Complex a, Complex by) { return complex_mul(a, by); }

struct Traced {
  std::vector<InceptionPoint> points;
  int start = 0;
  bool first_on_surface = false;  // the first point ends the line on a conductor or the plane
  bool last_on_surface = false;   // so does the last
};

bool on_surface(const LineEnding& end) { return end.how == Ending::electrode || end.how == Ending::plane; }

Traced polyline(const FieldLine& line) {
  Traced t;
  const auto& p = line.points;
  for (int i = line.n0 + line.n1 - 1; i >= line.n0; --i)
    t.points.push_back(InceptionPoint{0.0, p[i].r, p[i].z, p[i].e, true});
  t.start = static_cast<int>(t.points.size());
  for (int i = 0; i < line.n0; ++i) t.points.push_back(InceptionPoint{0.0, p[i].r, p[i].z, p[i].e, true});
  t.first_on_surface = line.n1 > 0 && on_surface(line.end1);
  t.last_on_surface = line.n0 > 1 && on_surface(line.end0);
  return t;
}

// Where the line, run from points[from] on by `step` (+1 or -1), has come
// `length` from it: the points beyond are dropped and the last one put
// there (the field taken linearly between its neighbours). Returns the
// number of points dropped before the start, for its index.
int cut_after(std::vector<InceptionPoint>& points, int from, int step, double length) {
  double walked = 0.0;
  for (int i = from + step; i >= 0 && i < static_cast<int>(points.size()); i += step) {
    const InceptionPoint& a = points[i - step];
    InceptionPoint& b = points[i];
    const double d = std::hypot(b.r - a.r, b.z - a.z);
    if (walked + d < length) {
      walked += d;
      continue;
    }
    const double t = d > 0.0 ? (length - walked) / d : 0.0;
    b = InceptionPoint{0.0, a.r + t * (b.r - a.r), a.z + t * (b.z - a.z), a.e + t * (b.e - a.e), true};
    if (step > 0) {
      points.erase(points.begin() + i + 1, points.end());
      return 0;
    }
    points.erase(points.begin(), points.begin() + i);
    return i;
  }
  return 0;
}

// The half of the line that runs back from the start to the surface ends
// on it, the start's distance away, and not where it meets the outline's
// chords: where the surface bulges beyond them (between the nodes of an
// arc), the stretch up to the chord lies in the metal or the insulator.
void end_on_surface(Traced& t, const SurfaceStart& s) {
  const double nx = s.start.x - s.surface.x, ny = s.start.y - s.surface.y;
  const double gap = std::hypot(nx, ny);
  auto towards_surface = [&](int i) {
    const InceptionPoint& a = t.points[t.start];
    return (t.points[i].r - a.r) * nx + (t.points[i].z - a.z) * ny < 0.0;
  };
  const int n = static_cast<int>(t.points.size());
  if (t.start + 1 < n && towards_surface(t.start + 1)) {
    cut_after(t.points, t.start, 1, gap);
    t.last_on_surface = true;
  }
  if (t.start > 0 && towards_surface(t.start - 1)) {
    t.start -= cut_after(t.points, t.start, -1, gap);
    t.first_on_surface = true;
  }
}

void measure(std::vector<InceptionPoint>& points, int start) {
  for (int i = start + 1; i < static_cast<int>(points.size()); ++i)
    points[i].s = points[i - 1].s + std::hypot(points[i].r - points[i - 1].r, points[i].z - points[i - 1].z);
  for (int i = start - 1; i >= 0; --i)
    points[i].s = points[i + 1].s - std::hypot(points[i].r - points[i + 1].r, points[i].z - points[i + 1].z);
}

// Inserts samples where the field changes fast between neighbours that
// could lie in the ionization zone (above the critical field at the largest
// factor searched).
std::vector<InceptionPoint> refined(const Traced& traced, int& start, const FieldProbe& probe, double ec_at_one) {
  const std::vector<InceptionPoint>& in = traced.points;
  std::vector<InceptionPoint> out;
  int new_start = 0;
  auto split = [&](auto&& self, const InceptionPoint& a, const InceptionPoint& b, int depth) -> void {
    const double hi = std::max(a.e, b.e);
    if (depth >= most_halvings || !(hi > ec_at_one) || std::fabs(a.e - b.e) <= sample_spread * hi) return;
    const PointField f = probe(0.5 * (a.r + b.r), 0.5 * (a.z + b.z));
    const InceptionPoint m{0.0, f.r, f.z, followed_peak(f), true};
    // Along a line in the gas the field between two close samples lies near
    // theirs; one far outside was evaluated too close to the surface charges
    // to be trusted, and the trapezoid stays as it was.
    if (!std::isfinite(m.e) || m.e > most_jump * hi || m.e < std::min(a.e, b.e) / most_jump) return;
    self(self, a, m, depth + 1);
    out.push_back(m);
    self(self, m, b, depth + 1);
  };
  const int n = static_cast<int>(in.size());
  for (int i = 0; i < n; ++i) {
    // The end points lie on a conductor or the plane and carry the field of
    // their neighbour: nothing is sampled between them.
    const bool end_segment = (i == 1 && traced.first_on_surface) || (i == n - 1 && traced.last_on_surface);
    if (i > 0 && !end_segment) split(split, in[i - 1], in[i], 0);
    if (i == start) new_start = static_cast<int>(out.size());
    out.push_back(in[i]);
  }
  start = new_start;
  return out;
}

struct Candidate {
  std::optional<double> factor;
  Traced line;
};

}  // namespace

InceptionResult find_discharge_inception(const Solution& solution, const InceptionSettings& settings, int threads) {
  const ProblemModel& model = solution.model;
  InceptionResult result;
  result.density = relative_density(settings.pressure_bar, settings.temperature_celsius);
  const double ec = critical_field(settings.gas, result.density);
  result.critical_field = ec;

  const std::vector<ConductorOutline> conductors = inception_conductor_outlines(model);
  std::vector<SurfaceStart> starts = gas_facing_nodes(model, solution.regions, solution.normal_angle, solution.node_er1, solution.node_ez1,
                                                      solution.node_er2, solution.node_ez2, conductors);
  result.surfaces_facing_gas = static_cast<int>(starts.size());
  for (const SurfaceStart& s : starts) result.highest_surface_field = std::max(result.highest_surface_field, s.surface_field);
  if (!(result.highest_surface_field > 0.0) || !std::isfinite(result.highest_surface_field)) return result;
  result.most_factor = most_overstress * ec / result.highest_surface_field;
  // Highest stress first (ties in node order): once a node's field at the
  // best factor so far stays below the critical field, so do all after it.
  std::stable_sort(starts.begin(), starts.end(),
                   [](const SurfaceStart& a, const SurfaceStart& b) { return a.surface_field > b.surface_field; });

  const FieldLineTrace trace = field_line_trace(model, conductors);
  LocateTable scratch = make_locate_table();
  const FieldProbe plain = [&solution, &scratch, threads](double r, double z) {
    return field_at_point(solution, r, z, scratch, threads);
  };

  auto evaluate = [&](const SurfaceStart& s, double most) {
    Candidate c;
    FieldProbe probe = plain;
    if (model.field_type != FieldType::dc) {
      const PointField f0 = plain(s.start.x, s.start.y);
      const bool side2 = follows_side2(f0);
      const double theta = peak_time_angle(side2 ? f0.er2 : f0.er1, side2 ? f0.ez2 : f0.ez1);
      const Complex by = complex_make(std::cos(theta - 0.5 * pi), std::sin(theta - 0.5 * pi));
      probe = [&plain, by](double r, double z) {
        PointField f = plain(r, z);
        f.er1 = turned(f.er1, by);
        f.ez1 = turned(f.ez1, by);
        f.er2 = turned(f.er2, by);
        f.ez2 = turned(f.ez2, by);
        return f;
      };
    }
    const FieldLine line = trace_field_line(probe, s.start, trace);
    ++result.lines_traced;
    c.line = polyline(line);
    end_on_surface(c.line, s);
    c.line.points = refined(c.line, c.line.start, probe, ec / most);
    measure(c.line.points, c.line.start);
    std::vector<LineSample> samples;
    samples.reserve(c.line.points.size());
    for (InceptionPoint& p : c.line.points) {
      p.in_gas = lies_in_gas(model, PlanePoint{p.r, p.z});
      samples.push_back(LineSample{p.s, p.e, p.in_gas});
    }
    // The start lies in the gas by its choice, also where the chords of a
    // curved insulator surface pass beside it.
    samples[static_cast<std::size_t>(c.line.start)].in_gas = c.line.points[c.line.start].in_gas = true;
    c.factor = inception_factor(samples, c.line.start, settings.gas, result.density, settings.k, most);
    return c;
  };

  auto consider = [&](const SurfaceStart& s) {
    const double bound = result.start ? result.factor : result.most_factor;
    Candidate c = evaluate(s, bound);
    if (!c.factor || (result.start && !(*c.factor < result.factor))) return;
    result.start = s;
    result.factor = *c.factor;
    result.line = std::move(c.line.points);
    result.start_index = c.line.start;
  };

  for (const SurfaceStart& s : starts) {
    const double bound = result.start ? result.factor : result.most_factor;
    if (!(s.surface_field * bound > ec)) break;
    consider(s);
  }
  if (result.start) {
    const SurfaceStart at = *result.start;
    for (const SurfaceStart& s : starts_between_nodes(model, solution.regions, solution.normal_angle, at, conductors)) consider(s);
  }
  if (result.start) {
    std::vector<LineSample> samples;
    for (const InceptionPoint& p : result.line) samples.push_back(LineSample{p.s, p.e, p.in_gas});
    result.zone = ionization_zone(samples, result.start_index, settings.gas, result.density, result.factor);
  }
  return result;
}
