#include "solver/problem/discretize_segment.h"

#include <cassert>
#include <cmath>

#include "solver/base/physical_constants.h"
#include "solver/problem/geometric_measures.h"

namespace {


// A following arc whose start is half a turn (within this many degrees)
// from the previous arc's end keeps its own start.
constexpr double half_turn_tolerance = 0.1;
// Start angles this close (degrees) to 360 are taken as 0.
constexpr double full_turn_tolerance = 0.001;
// Start angles this close (degrees) to 0 become 360 for a clockwise arc.
constexpr double zero_angle_tolerance = 0.0001;

// A line that rises by dz over the run dr is parallel to the r axis when the
// rise is within the resolution of its placement. Coincident end points
// count as parallel.
bool parallel_to_r(double dr, double dz) { return std::fabs(dz) <= axis_parallel_slope * std::fabs(dr); }

double to_radians(double degrees) { return static_cast<double>(double(degrees) * pi / 180.0); }
double to_degrees(double radians) { return double(radians) * 180.0 / pi; }

// The segment as the discretization places it: after attachment and
// conversion of kind 5.
struct Placement {
  int kind = 0;
  double t0 = 0.0, t1 = 0.0;  // parameter range (degrees for an arc)
  double r = 0.0, z = 0.0;    // fixed r (kinds 2, 3) or z (kind 1)
  double alpha = 0.0;          // kind 3, radians
  double rc = 0.0, zc = 0.0, a = 0.0, b = 0.0;  // kind 4
};

void continue_arc_by_arc(Placement& p, const ContourState& state) {
  const double d = double(p.t1) - double(p.t0);
  const double ps = state.previous_sweep;
  const double pe = state.previous_end;
  if ((d > 0.0 && ps > 0.0) || (d < 0.0 && ps < 0.0)) {
    if (std::fabs(std::fabs(double(p.t0) - pe) - 180.0) > half_turn_tolerance) p.t0 = state.previous_end;
    // A start at 360 (or 0) degrees is the same point as one at 0 (or 360);
    // it is written the other way only where that keeps the arc's sweep as
    // written: 270..360 followed by 0..90 starts at 0, 180..360 followed by
    // 360..540 stays at 360 (turned to 0 it would sweep 540 degrees).
    const auto nearer_written_sweep = [&](double turned) {
      return std::fabs((double(p.t1) - turned) - d) < std::fabs((double(p.t1) - p.t0) - d);
    };
    if (std::fabs(double(p.t0) - 360.0) <= full_turn_tolerance && nearer_written_sweep(360.0 - p.t0))
      p.t0 = static_cast<double>(360.0 - p.t0);
    if (d < 0.0 && p.t1 > 0.0 && std::fabs(p.t0) <= zero_angle_tolerance && nearer_written_sweep(360.0 - p.t0))
      p.t0 = static_cast<double>(360.0 - p.t0);
  } else {
    double start = pe + 180.0;
    if (start > 360.0) start -= 360.0;
    p.t0 = static_cast<double>(start);
    if (std::fabs(double(p.t0) - 360.0) <= full_turn_tolerance && ps < 0.0 && d > 0.0) p.t0 = 0.0;
  }
}

// Where the segment ends as the file describes it (used for the last node of
// an open dielectric boundary).
struct Point {
  double r = 0.0, z = 0.0;
};

// Takes the start of the segment from the junction node j; for an arc after
// a straight segment moves the junction node onto the arc instead.
Point attach_to_junction(ProblemModel& m, int b, int s, int j, Placement& p, const ContourState& state,
                         int& flattened_element, std::FILE* echo) {
  Point end;
  switch (p.kind) {
    case kind_parallel_to_r:
      end = {p.t1, p.z};
      p.t0 = m.node_r[j];
      p.z = m.node_z[j];
      break;
    case kind_perpendicular_to_r:
      end = {p.r, p.t1};
      p.r = m.node_r[j];
      p.t0 = m.node_z[j];
      break;
    case kind_angled_line:
      end = {static_cast<double>(double(p.r) + (double(p.t1) - p.t0) / std::tan(double(p.alpha))), p.t1};
      p.r = m.node_r[j];
      p.t0 = m.node_z[j];
      break;
    case kind_two_points:
      end = {p.t0, p.t1};
      p.r = m.node_r[j];
      p.z = m.node_z[j];
      break;
    case kind_elliptic_arc: {
      const double a0 = to_radians(p.t0);
      const double a1 = to_radians(p.t1);
      end = {static_cast<double>(p.rc + p.a * std::cos(a1)), static_cast<double>(p.zc + p.b * std::sin(a1))};
      if (state.previous_kind == kind_elliptic_arc) {
        p.rc = static_cast<double>(m.node_r[j] - p.a * std::cos(a0));
        p.zc = static_cast<double>(m.node_z[j] - p.b * std::sin(a0));
        break;
      }
      m.node_r[j] = static_cast<double>(p.rc + p.a * std::cos(a0));
      m.node_z[j] = static_cast<double>(p.zc + p.b * std::sin(a0));
      // The angle of an angled line's last element is taken from its end
      // points, the moved node included; the element stays parametrized by
      // z, so one that the move has laid flat is reported to the reader.
      const double y = direction_angle(m.node_r[j], m.node_z[j], m.node_r[j - 1], m.node_z[j - 1]);
      if (state.previous_kind == kind_angled_line) {
        if (parallel_to_r(m.node_r[j] - m.node_r[j - 1], m.node_z[j] - m.node_z[j - 1]))
          flattened_element = j - 1;
        m.element_angle[j - 1] = y;
        std::fprintf(echo, "Angle of element %4d changed to ->  %f\n", j - 1, double(y));
      }
      // The previous straight segment now ends at the moved node.
      const double param = state.previous_kind == kind_parallel_to_r ? m.node_r[j] : m.node_z[j];
      m.junction_param[b][s - 1] = param;
      m.node_param[j] = param;
      std::fprintf(echo, "Parameter of end node of last segment changed to ->  %f\n", double(param));
      break;
    }
    default:
      break;
  }
  return end;
}

// A segment given by its two end points becomes a line of kind 1, 2 or 3.
// Whether it runs along an axis is judged by its slope, not by a distance,
// so the choice does not depend on the unit of length.
void convert_two_points(Placement& p) {
  const double r1 = p.r, z1 = p.z, r2 = p.t0, z2 = p.t1;
  if (parallel_to_r(r2 - r1, z2 - z1)) {
    p.kind = kind_parallel_to_r;
    p.z = z1;
    p.t0 = r1;
    p.t1 = r2;
  } else if (parallel_to_r(z2 - z1, r2 - r1)) {
    p.kind = kind_perpendicular_to_r;
    p.r = r1;
    p.t0 = z1;
    p.t1 = z2;
  } else {
    p.kind = kind_angled_line;
    p.r = r1;
    p.t0 = z1;
    p.t1 = z2;
    p.alpha = direction_angle(r2, z2, r1, z1);
  }
}

// Places node j at parameter t (degrees for an arc) with the element data of
// the segment.
void place_node(ProblemModel& m, int j, const Placement& p, double t) {
  switch (p.kind) {
    case kind_parallel_to_r:
      m.node_r[j] = t;
      m.node_z[j] = p.z;
      m.element_angle[j] = 0.0;
      break;
    case kind_perpendicular_to_r:
      m.node_r[j] = p.r;
      m.node_z[j] = t;
      m.element_angle[j] = static_cast<double>(pi / 2.0);
      break;
    case kind_angled_line:
      m.node_r[j] = static_cast<double>(double(p.r) + (double(t) - p.t0) / std::tan(double(p.alpha)));
      m.node_z[j] = t;
      m.element_angle[j] = p.alpha;
      break;
    case kind_elliptic_arc: {
      const double u = to_radians(t);
      m.node_r[j] = static_cast<double>(p.rc + p.a * std::cos(double(u)));
      m.node_z[j] = static_cast<double>(p.zc + p.b * std::sin(double(u)));
      m.element_rc[j] = p.rc;
      m.element_zc[j] = p.zc;
      m.element_a[j] = p.a;
      m.element_b[j] = p.b;
      m.node_param[j] = u;
      m.element_type[j] = ElementKind::arc;
      return;
    }
    default:
      return;
  }
  m.node_param[j] = t;
  m.element_type[j] = ElementKind::straight;
}

void list_node(const ProblemModel& m, int j, const Placement& p, double t, std::FILE* echo) {
  if (p.kind == kind_elliptic_arc) {
    std::fprintf(echo, "Node = %d  ", j);
    std::fprintf(echo, "r = %f\tz = %f\trc = %f\txc = %f\n", double(m.node_r[j]), double(m.node_z[j]),
                 double(p.rc), double(p.zc));
    std::fprintf(echo, "  A = %f\tB = %f\tParam = %f\n", double(p.a), double(p.b), double(t));
  } else {
    std::fprintf(echo, "Node = %d   ", j);
    std::fprintf(echo, "r = %f\tz = %f\tAngle = %f\tParam = %f\n", double(m.node_r[j]), double(m.node_z[j]),
                 to_degrees(m.element_angle[j]), double(m.node_param[j]));
  }
}

// The junction parameter is in the segment's own terms: radians for an arc.
double junction_value(const Placement& p) { return p.kind == kind_elliptic_arc ? to_radians(p.t1) : p.t1; }

}  // namespace

void discretize_segment(ProblemModel& m, int b, int s, const SegmentInput& segment, ContourState& state,
                        std::FILE* echo) {
  // The caller has grown the tables for this segment: boundary b, junction s
  // and every node up to the end node after its elements.
  assert(b >= 0 && std::size_t(b) < m.segment_count.size() && std::size_t(b) < m.junction_element.size());
  assert(s >= 0 && s < m.segment_count[b] && std::size_t(s) < m.junction_element[b].size());
  assert(segment.elements >= 1 && std::size_t(state.last_element + segment.elements + 1) < m.node_r.size());
  Placement p;
  state.flattened_element = -1;
  p.kind = segment.kind;
  p.t0 = segment.start;
  p.t1 = segment.end;
  const auto& f = segment.fixed;
  switch (segment.kind) {
    case kind_parallel_to_r: p.z = f[0]; break;
    case kind_perpendicular_to_r: p.r = f[0]; break;
    case kind_angled_line: p.r = f[0]; p.alpha = to_radians(f[1]); break;
    case kind_elliptic_arc: p.rc = f[0]; p.zc = f[1]; p.a = f[2]; p.b = f[3]; break;
    case kind_two_points: p.r = f[0]; p.z = f[1]; break;
    default: break;
  }

  const int n = segment.elements;
  const int first = state.last_element + 1;  // V
  const int last = state.last_element + n;   // Q'
  // The end point as the file describes it; the first segment of a boundary
  // is placed exactly so.
  Point end{};
  if (s > 0) {
    if (p.kind == kind_elliptic_arc && state.previous_kind == kind_elliptic_arc) continue_arc_by_arc(p, state);
    end = attach_to_junction(m, b, s, first, p, state, state.flattened_element, echo);
  } else if (p.kind == kind_two_points) {
    end = {p.t0, p.t1};
  }
  if (p.kind == kind_two_points) convert_two_points(p);

  std::fprintf(echo, "** For segment %2d -- ", s + 1);
  std::fprintf(echo, " Starting param = %f\tEnding param = %f\n\n", double(p.t0), double(p.t1));

  state.previous_kind = p.kind;
  state.previous_end = p.t1;
  if (p.kind == kind_elliptic_arc) state.previous_sweep = static_cast<double>(double(p.t1) - p.t0);

  const bool last_segment = s == m.segment_count[b] - 1;
  const bool closed = boundary_is_closed(m, b);
  const bool known_kind = p.kind >= kind_parallel_to_r && p.kind <= kind_elliptic_arc;
  for (int j = first; j <= last; ++j) {
    const int i = j - first;
    m.sur_rho[j] = segment.sur_rho;
    const double t = static_cast<double>(double(p.t0) + (double(p.t1) - p.t0) * i / n);
    place_node(m, j, p, t);
    if (known_kind) list_node(m, j, p, t, echo);
  }
  if (!last_segment) {
    m.junction_element[b][s] = last;
    m.junction_node[b][s] = last + 1;
    m.junction_param[b][s] = junction_value(p);
  } else if (closed) {
    m.junction_element[b][s] = last;
    m.junction_node[b][s] = state.first_node;
    m.junction_param[b][s] = junction_value(p);
  }
  if (!(last_segment && closed)) {
    const int end_node = last + 1;
    m.sur_rho[end_node] = segment.sur_rho;
    place_node(m, end_node, p, p.t1);
    if (!last_segment) {
      // Provisional: the next segment starts here and rewrites the node.
      std::fprintf(echo, "Parameter for last node of segment =  %f\n", double(m.node_param[end_node]));
    } else {
      // The last node of an open dielectric boundary of several segments is
      // put where the file says the contour ends.
      if (m.boundary_type[b] == BoundaryKind::interface && m.segment_count[b] > 1) {
        m.node_r[end_node] = end.r;
        m.node_z[end_node] = end.z;
      }
      if (known_kind) list_node(m, end_node, p, p.t1, echo);
    }
  }
  state.last_element = last;
  m.boundary_elements[b] += n;
}
