#include "solver/plots/plot_equifield.h"

#include <algorithm>
#include <cassert>
#include <array>
#include <cmath>
#include <cstdio>

#include "solver/evaluation/field_at_point.h"
#include "solver/evaluation/phasor_helpers.h"
#include "solver/base/console_words.h"
#include "solver/plots/console_answers.h"
#include "solver/plots/plot_extent.h"
#include "solver/problem/element_geometry.h"
#include "solver/problem/geometric_measures.h"
#include "solver/base/text_file.h"

namespace {

constexpr const char* output_file_name = "norvex.eqf";
// The line's intensity and boundary, written beside it for the pictures.
constexpr const char* config_file_name = "norvex.eqf_cfg";

// The search ends when the field is within this fraction of the target.
constexpr double convergence_fraction = 0.003;
// Estimates that move less than this (m, in both coordinates) have stalled.
constexpr double stalled_move = 5e-5;
// A stalled refinement is taken as converged: err is set below the limit.
constexpr double stalled_err_fraction = 1e-4;
// Conductors whose potential magnitude is at or below this are grounded.
constexpr double ground_potential_limit = 1e-4;
// A point within this fraction of a live conductor's potential lies on it.
constexpr double live_potential_fraction = 0.003;
// A point below this potential (V) lies near a grounded conductor ...
constexpr double near_ground_potential = 0.001;
// ... and has reached it when its field is small or no longer changes
// (fraction of the target).
constexpr double ground_field_fraction = 0.05;
// The outward search goes this many extents of the geometry from the node:
// the field of any arrangement that falls to the target at all does so
// well within it.
constexpr double search_reach_extents = 3.0;
// And at most this many steps, so that a boundary of tiny elements in a
// large geometry still ends in reasonable time.
constexpr int max_outward_steps = 10000;
// False position halves the bracket at worst every other estimate; far more
// estimates than that means the field is not smooth there: take the last.
constexpr int max_refinement_steps = 200;

// What the entry stored last was, for the joining of traced points.
enum class LastKind {
  none = 0,
  below_target = 1,         // a crossing point or break at a node below the target
  crossing_then_break = 2,  // a crossing point followed by a break
  traced = 3,               // a converged traced point
  trace_end = 4,            // the end point of a trace stopped at an obstacle
};

enum class TraceEnd { converged, obstacle };

struct Search {
  double target = 0.0;  // V/m
  double step = 0.0;    // m, outward step
  int max_steps = 0;    // outward steps before the search gives up
};

struct LineBuilder {
  EquifieldLine line;
  LastKind last_kind = LastKind::none;

  void append_point(PlanePoint p) { line.entries.push_back(EquifieldEntry{p.x, p.y, false}); }
  void append_break() { line.entries.push_back(EquifieldEntry{0.0, 0.0, true}); }
};

enum class PotentialSite { free, live_conductor, near_ground };

// Whether potential v (V, a magnitude) is that of a live conductor or near
// ground; the last boundary that matches decides.
PotentialSite potential_site(const ProblemModel& m, double v) {
  PotentialSite site = PotentialSite::free;
  for (int b = 0; b <= m.last_boundary; ++b) {
    const double known = complex_abs(m.known_potential[b]);
    if (known > ground_potential_limit && std::fabs(v - known) <= live_potential_fraction * known)
      site = PotentialSite::live_conductor;
    if (known <= ground_potential_limit && v < near_ground_potential) site = PotentialSite::near_ground;
  }
  return site;
}

PlanePoint blend(PlanePoint from, PlanePoint to, double t) {
  return PlanePoint{static_cast<double>(from.x + (double(to.x) - from.x) * t),
                    static_cast<double>(from.y + (double(to.y) - from.y) * t)};
}

// False position between (p_old, e_last), above the target, and (p, e_cur),
// not above it, until the field is within the tolerance of the target.
TraceEnd refine_crossing(const Solution& solution, const Search& s, PlanePoint p_old, double e_last, PlanePoint p,
                         double e_cur, double e_prev, LineBuilder& out, LocateTable& scratch) {
  const double tolerance = convergence_fraction * s.target;
  double err = 1e10;
  PlanePoint q{};
  PlanePoint q_before{};
  for (int k = 0; err >= tolerance && k < max_refinement_steps; ++k) {
    const double denominator = double(e_cur) - e_last;
    // Both ends at the target: the bracket's outer end is the crossing.
    const double t = denominator != 0.0 ? (s.target - e_last) / denominator : 0.0;
    q = blend(p_old, p, t);
    const PointField f = field_at_point(solution, q.x, q.y, scratch);
    q = PlanePoint{f.r, f.z};
    const double e = f.peak1;
    const PotentialSite site = potential_site(solution.model, complex_abs(f.potential));
    const bool at_ground = site == PotentialSite::near_ground &&
                           (double(e) < ground_field_fraction * s.target ||
                            std::fabs(double(e_prev) - e) < ground_field_fraction * s.target);
    if (site == PotentialSite::live_conductor || at_ground) {
      out.append_point(q);
      out.last_kind = LastKind::trace_end;
      return TraceEnd::obstacle;
    }
    e_prev = e;
    if (double(e) < s.target) {
      e_cur = e;
      p = q;
    } else {
      e_last = e;
      p_old = q;
    }
    err = std::fabs(double(e) - s.target);
    // The first estimate has nothing to compare with.
    if (k > 0 && std::fabs(double(q.x) - q_before.x) < stalled_move && std::fabs(double(q.y) - q_before.y) < stalled_move)
      err = s.target * stalled_err_fraction;
    q_before = q;
  }
  if (out.last_kind == LastKind::trace_end && !out.line.entries.empty())
    out.line.entries.back() = EquifieldEntry{q.x, q.y, false};
  else
    out.append_point(q);
  out.last_kind = LastKind::traced;
  return TraceEnd::converged;
}

// Steps outward along the normal of node n until the field has fallen to
// the target, then refines the crossing. Stops at the ground plane, at a
// jump of the field (the step crossed a boundary), on reaching a conductor,
// and after the search reach.
TraceEnd trace_outward(const Solution& solution, int n, double peak_n, const Search& s, LineBuilder& out,
                       LocateTable& scratch) {
  const ProblemModel& m = solution.model;
  const double direction = solution.normal_angle[n];
  PlanePoint p{m.node_r[n], m.node_z[n]};
  double e_cur = peak_n;
  double e_prev = static_cast<double>(s.target);
  double last_diff = static_cast<double>(s.target);
  double trend = 0.0;
  for (int k = 0;; ++k) {
    if (k >= s.max_steps) {
      // The field stays above the target as far as the search goes.
      out.append_break();
      out.last_kind = LastKind::below_target;
      ++out.line.nodes_out_of_reach;
      return TraceEnd::obstacle;
    }
    const double e_last = e_cur;
    const PlanePoint p_old = p;
    p = offset_point(p.x, p.y, s.step, direction);
    if (p.y < 0.0) {
      out.append_point(p_old);
      out.last_kind = LastKind::trace_end;
      return TraceEnd::obstacle;
    }
    const PointField f = field_at_point(solution, p.x, p.y, scratch);
    p = PlanePoint{f.r, f.z};
    const double e = f.peak1;
    if (k == 0) {
      e_prev = e;
      trend = 0.0;
    }
    e_cur = e;
    const double diff = static_cast<double>(double(e) - e_prev);
    // A monotone run of values that reverses with a jump larger than the
    // previous value: the step has crossed a boundary.
    if (trend > 0.0 && double(diff) * last_diff < 0.0 && std::fabs(diff) > e_prev) {
      out.append_point(p);
      out.last_kind = LastKind::trace_end;
      return TraceEnd::obstacle;
    }
    trend = static_cast<double>(double(diff) * last_diff);
    last_diff = diff;
    if (double(e) > s.target) {
      e_prev = e;
      continue;
    }
    return refine_crossing(solution, s, p_old, e_last, p, e_cur, e_prev, out, scratch);
  }
}

// The point of element n (end node and parameter in end) at stress
// fraction t between its nodes: on the chord, or along an arc's parameter.
PlanePoint crossing_point(const ProblemModel& m, int n, const ElementEnd& end, double t) {
  switch (m.element_type[n]) {
    case ElementKind::straight: break;
    case ElementKind::arc: {
      const ElementShape shape = element_shape(m, n);
      const ElementPoint on = shape_point(shape, shape.t0 + (shape.t1 - shape.t0) * t);
      return PlanePoint{on.r, on.z};
    }
  }
  return blend(PlanePoint{m.node_r[n], m.node_z[n]}, PlanePoint{m.node_r[end.node], m.node_z[end.node]}, t);
}

// Larger side of the box around all nodes (m).
double geometry_extent(const ProblemModel& m) {
  const NodeBox box = node_bounding_box(m, false);
  const double rmin = box.rmin, rmax = box.rmax, zmin = box.zmin, zmax = box.zmax;
  return std::max(rmax - rmin, zmax - zmin);
}

Search make_search(const ProblemModel& m, int b, double target) {
  const int first = boundary_first_node(m, b);
  const int last = boundary_last_node(m, b);
  double longest = 0.0;
  for (int n = first; n < last; ++n) longest = std::max(longest, element_length(n, m));
  Search s;
  s.target = target;
  s.step = longest / 4.0;
  if (s.step > 0.0) {
    const double extent = geometry_extent(m);
    const double steps = extent > 0.0 ? std::ceil(search_reach_extents * extent / s.step) : max_outward_steps;
    s.max_steps = static_cast<int>(std::min(steps, double(max_outward_steps)));
  }
  return s;
}

// "norvex.eqf_cfg": one line "TARGET BOUNDARY", the field intensity (V/m;
// 0 when none was typed) and the boundary's number from 1 (0 when none).
void write_config(double target, int boundary_number) {
  TextFile out = open_for_writing(config_file_name);
  std::fprintf(out.get(), "%.9g %d\n", target, boundary_number);
  close_checked(out);
}

// Writes the line, and its intensity and boundary into the configuration
// file; returns the number of points written. Breaks at the start and
// repeated breaks write nothing.
int write_line(const EquifieldLine& line, double target, int boundary_number) {
  TextFile out = open_for_writing(output_file_name);
  int points = 0;
  bool previous_is_break = true;
  for (const EquifieldEntry& e : line.entries) {
    if (e.is_break && previous_is_break) continue;
    if (e.is_break) {
      std::fputc('\n', out.get());
    } else {
      std::fprintf(out.get(), "%f  %f  \n", double(e.r), double(e.z));
      ++points;
    }
    previous_is_break = e.is_break;
  }
  close_checked(out);
  write_config(target, boundary_number);
  return points;
}

bool ask_target(double& target) {
  std::array<double, 1> value{};
  const auto positive = [](std::span<const double> answer) {
    return answer[0] > 0.0 ? std::string() : std::string("\n  The field intensity must be above 0.\n");
  };
  if (!ask_floats("\n   ? Field intensity value  = ", value, positive)) return false;
  target = value[0];
  return true;
}

bool ask_boundary(const ProblemModel& m, int& b) {
  int number = 0;
  const int boundaries = m.last_boundary + 1;
  const auto existing = [boundaries](int answer) {
    if (answer >= 1 && answer <= boundaries) return std::string();
    return format_prompt("\n  There is no boundary %d: the boundaries are numbered 1 to %d.\n", answer, boundaries);
  };
  if (!ask_int("   ? Around which boundary =  ", number, existing)) return false;
  b = number - 1;
  return true;
}

}  // namespace

EquifieldLine trace_equifield_line(const Solution& solution, int b, double target, LocateTable& scratch) {
  assert(b >= 0 && b <= solution.model.last_boundary);
  assert(solution.node_er1.size() >= std::size_t(solution.model.last_node + 1));
  const ProblemModel& m = solution.model;
  const Search s = make_search(m, b, target);
  const int first = boundary_first_node(m, b);
  const int last = boundary_last_node(m, b);
  const bool closed = boundary_is_closed(m, b);
  LineBuilder out;
  out.line.search_reach = double(s.max_steps) * s.step;
  for (int n = first; n <= last; ++n) {
    const bool has_element = n < last || closed;
    const ElementEnd end = has_element ? element_end(m, n) : ElementEnd{};
    const double peak_n = field_peak(solution.node_er1[n], solution.node_ez1[n]);
    const double peak_m = has_element ? field_peak(solution.node_er1[end.node], solution.node_ez1[end.node]) : 0.0;
    // Stress fraction of the crossing, used only where the two stresses
    // straddle the target (so they differ).
    const auto crossing_t = [&] { return (double(target) - peak_n) / (double(peak_m) - peak_n); };
    if (peak_n >= target) {
      const bool obstacle = trace_outward(solution, n, peak_n, s, out, scratch) == TraceEnd::obstacle;
      if (!has_element) {
        if (obstacle) out.append_break();
      } else if (peak_m >= target) {
        if (obstacle) out.append_break();
      } else {
        out.append_point(crossing_point(m, n, end, crossing_t()));
        out.append_break();
        out.last_kind = LastKind::crossing_then_break;
      }
    } else if (has_element) {
      if (peak_m <= target) {
        out.append_break();
      } else {
        out.append_point(crossing_point(m, n, end, crossing_t()));
      }
      out.last_kind = LastKind::below_target;
    }
  }
  return out.line;
}

void plot_equifield(const Solution& solution) {
  double target = 0.0;
  if (!ask_target(target)) {
    write_line(EquifieldLine{}, 0.0, 0);
    report_end_of_input(output_file_name);
    return;
  }
  LocateTable scratch = make_locate_table();
  // A boundary without a point of the intensity is an unusable answer too.
  UnusableAnswers fruitless;
  for (bool attempted = false;; attempted = true) {
    int b = 0;
    if ((attempted && fruitless.one_more()) || !ask_boundary(solution.model, b)) {
      // The file holds the last attempt, or nothing if there was none.
      if (!attempted) write_line(EquifieldLine{}, target, 0);
      report_end_of_input(output_file_name);
      return;
    }
    std::fputs("\n... Tracing equifield line  ....   ", stdout);
    std::fflush(stdout);
    const EquifieldLine line = trace_equifield_line(solution, b, target, scratch);
    const int points = write_line(line, target, b + 1);
    if (line.nodes_out_of_reach > 0)
      std::printf("\n** --  The field stays above %g within %g m of %d node(s); the line breaks there .....  \n",
                  double(target), line.search_reach, line.nodes_out_of_reach);
    if (points > 0) {
      std::fputs(" ..... Done \n\n", stdout);
      return;
    }
    std::fputs("\n  No point of this intensity around that boundary.\n", stdout);
  }
}
