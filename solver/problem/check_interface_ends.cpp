#include "solver/problem/check_interface_ends.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "solver/problem/problem_messages.h"
#include "solver/problem/element_points.h"
#include "solver/problem/geometric_measures.h"

namespace {

// An end that comes within this many lengths of its own element of another
// boundary without meeting it at a node is probably meant to meet it: the
// solver resolves nothing finer than an element, and a gap that small
// changes the stress there (a post insulator ending 0.1 mm below its
// electrode).
constexpr double near_miss_fraction = 1.0;
// Arc elements are followed by this many chords in the distance tests: their
// sagitta is then below 1e-3 of the element for arcs of up to 30 degrees.
constexpr int arc_pieces = 16;
// Gaps below this (m) are given in millimetres.
constexpr double small_gap = 0.1;

double distance(RegionPoint a, RegionPoint b) { return std::hypot(a.r - b.r, a.z - b.z); }

RegionPoint nearest_on_piece(RegionPoint p, RegionPoint a, RegionPoint b) {
  const double dr = b.r - a.r, dz = b.z - a.z;
  const double length2 = dr * dr + dz * dz;
  const double t = length2 > 0.0 ? std::clamp(((p.r - a.r) * dr + (p.z - a.z) * dz) / length2, 0.0, 1.0) : 0.0;
  return {a.r + t * dr, a.z + t * dz};
}

double cross(RegionPoint o, RegionPoint a, RegionPoint b) { return (a.r - o.r) * (b.z - o.z) - (a.z - o.z) * (b.r - o.r); }

// Pieces a0-a1 and b0-b1 cross at a point inside both.
bool pieces_cross(RegionPoint a0, RegionPoint a1, RegionPoint b0, RegionPoint b1, RegionPoint& at) {
  const double d1 = cross(b0, b1, a0), d2 = cross(b0, b1, a1), d3 = cross(a0, a1, b0), d4 = cross(a0, a1, b1);
  if (!(((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))) return false;
  const double t = d1 / (d1 - d2);
  at = {a0.r + t * (a1.r - a0.r), a0.z + t * (a1.z - a0.z)};
  return true;
}

std::string gap_text(double d) {
  char text[40];
  if (d < small_gap)
    std::snprintf(text, sizeof text, "%.3g mm", d * 1e3);
  else
    std::snprintf(text, sizeof text, "%.3g m", d);
  return text;
}

// The segment (0-based) of boundary b that holds element e.
int segment_of(const ProblemModel& m, int b, int e) {
  int s = 0;
  for (int j = 0; j < junction_count(m, b); ++j)
    if (m.junction_element[std::size_t(b)][std::size_t(j)] < e) ++s;
  return s;
}

int line_of(const ProblemRecord& record, int b, int segment) {
  for (const SegmentRecord& s : record.segments)
    if (s.boundary == b && s.segment == segment) return s.line;
  return 0;
}

std::string node_text(const ProblemModel& m, int n) {
  return "node " + std::to_string(n) + " " + point_text({m.node_r[std::size_t(n)], m.node_z[std::size_t(n)]});
}

// The conductor node nearest a point.
int nearest_node(const ProblemModel& m, int c, RegionPoint p) {
  int best = boundary_first_node(m, c);
  for (int n = best; n <= boundary_last_node(m, c); ++n)
    if (distance(p, {m.node_r[std::size_t(n)], m.node_z[std::size_t(n)]}) <
        distance(p, {m.node_r[std::size_t(best)], m.node_z[std::size_t(best)]}))
      best = n;
  return best;
}

// Where a free end lies, decided by the coincidence tests alone and before
// any inside/outside or crossing test: an end written to 15 digits lies a
// rounding (1e-17 m) to one side of the contour it meets, and which side is
// chance; the solver joins what lies within the coincidence reach.
struct EndPlace {
  bool at_node = false;      // at a node of another boundary (a junction or triple point)
  RegionPoint node_at;       // that node
  int on_conductor = -1;     // else within the reach of this conductor's contour between its nodes
  int on_element = -1;       // its element there
  RegionPoint on_at;         // the nearest point of that element
};

EndPlace place_of_end(const ProblemModel& m, int d, int node, int element) {
  EndPlace place;
  const RegionPoint p{m.node_r[std::size_t(node)], m.node_z[std::size_t(node)]};
  for (int b = 0; b <= m.last_boundary && !place.at_node; ++b) {
    if (b == d) continue;
    for (int n = boundary_first_node(m, b); n <= boundary_last_node(m, b); ++n) {
      if (!same_place(node, n, m)) continue;
      place.at_node = true;
      place.node_at = {m.node_r[std::size_t(n)], m.node_z[std::size_t(n)]};
      break;
    }
  }
  if (place.at_node) return place;
  const double own_length = element_length(element, m);
  double best = std::numeric_limits<double>::infinity();
  for (int c = 0; c <= m.last_boundary; ++c) {
    if (c == d || !is_conductor(m.boundary_type[std::size_t(c)])) continue;
    for (int e = boundary_first_node(m, c); e <= boundary_last_element(m, c); ++e) {
      const std::vector<RegionPoint> chain = element_chain(m, e, arc_pieces);
      const double limit = same_place_fraction * std::min(own_length, element_length(e, m));
      for (std::size_t k = 1; k < chain.size(); ++k) {
        const RegionPoint q = nearest_on_piece(p, chain[k - 1], chain[k]);
        const double gap = distance(p, q);
        if (gap <= limit && gap < best) {
          best = gap;
          place.on_conductor = c;
          place.on_element = e;
          place.on_at = q;
        }
      }
    }
  }
  return place;
}

// An interface that runs on into a conductor: the element at one of its free
// ends passes a conductor node (not at its own nodes) or crosses a conductor
// element. (One that passes right through is a crossing of the contours.)
// An end at a node is taken at that node, so that a rounding past the
// contour is no crossing; an end on a conductor's contour between its nodes
// is left to the refusal that names the segment to split.
void refuse_running_into(const ProblemModel& m, const ProblemRecord& record, int d) {
  const int first = boundary_first_node(m, d), last_element = boundary_last_element(m, d);
  for (const bool at_start : {true, false}) {
    const int e = at_start ? first : last_element;
    const int end_node = at_start ? first : boundary_last_node(m, d);
    std::vector<RegionPoint> own = element_chain(m, e, arc_pieces);
    const EndPlace place = place_of_end(m, d, end_node, e);
    if (place.at_node) (at_start ? own.front() : own.back()) = place.node_at;
    const double reach = same_place_reach(e, m);
    for (int c = 0; c <= m.last_boundary; ++c) {
      if (!is_conductor(m.boundary_type[std::size_t(c)]) || c == place.on_conductor) continue;
      int through = -1;
      RegionPoint at;
      for (int n = boundary_first_node(m, c); n <= boundary_last_node(m, c) && through < 0; ++n) {
        const RegionPoint p{m.node_r[std::size_t(n)], m.node_z[std::size_t(n)]};
        if (distance(p, own.front()) <= reach || distance(p, own.back()) <= reach) continue;
        for (std::size_t k = 1; k < own.size(); ++k)
          if (distance(p, nearest_on_piece(p, own[k - 1], own[k])) <= std::max(reach, same_place_reach(n, m))) {
            through = n;
            at = p;
          }
      }
      for (int k = boundary_first_node(m, c); k <= boundary_last_element(m, c) && through < 0; ++k) {
        const std::vector<RegionPoint> other = element_chain(m, k, arc_pieces);
        for (std::size_t i = 1; i < own.size() && through < 0; ++i)
          for (std::size_t j = 1; j < other.size() && through < 0; ++j)
            if (pieces_cross(own[i - 1], own[i], other[j - 1], other[j], at)) through = nearest_node(m, c, at);
      }
      if (through < 0) continue;
      const RegionPoint end{m.node_r[std::size_t(end_node)], m.node_z[std::size_t(end_node)]};
      refuse_problem_line(line_of(record, d, segment_of(m, d, e)),
             "boundary " + std::to_string(d + 1) + " (an interface) runs into boundary " + std::to_string(c + 1) +
                 " (a conductor): it crosses it at " + point_text(at) + " and ends " + gap_text(distance(at, end)) +
                 " beyond, at " + point_text(end) + ". An insulator meets an electrode at a shared node (a triple "
                 "point): end it on " + node_text(m, through) + " of boundary " + std::to_string(c + 1));
    }
  }
}

struct Nearest {
  double gap = std::numeric_limits<double>::infinity();
  RegionPoint at;
  int boundary = -1;  // -1 the plane, -2 the axis
  int element = -1;
};

void check_end(const ProblemModel& m, const ProblemRecord& record, int d, int node, int element, std::FILE* echo) {
  const RegionPoint p{m.node_r[std::size_t(node)], m.node_z[std::size_t(node)]};
  const double own_length = element_length(element, m);
  const double reach = same_place_reach(node, m);
  const int line = line_of(record, d, segment_of(m, d, element));
  // At a node of another boundary, or on the plane or the axis: a junction.
  if (std::fabs(p.z) <= reach) return;
  if (m.geometry == Geometry::axisymmetric && std::fabs(p.r) <= reach) return;
  const EndPlace place = place_of_end(m, d, node, element);
  if (place.at_node) return;
  const std::string end = "boundary " + std::to_string(d + 1) + " (an interface) ends at " + point_text(p);
  if (place.on_conductor >= 0) {
    const int c = place.on_conductor;
    const int segment = segment_of(m, c, place.on_element);
    refuse_problem_line(line, end + " on boundary " + std::to_string(c + 1) + " (a conductor) between its " +
                     node_text(m, place.on_element) + " and " + node_text(m, element_end(m, place.on_element).node) +
                     ": the solver sees no junction there. Split segment " + std::to_string(segment + 1) +
                     " of boundary " + std::to_string(c + 1) + " at " + point_text(place.on_at) +
                     " (end it there and start a new segment there), so that a node of the conductor lies where "
                     "the interface ends");
  }
  Nearest near;
  near.gap = std::fabs(p.z);
  near.at = {p.r, 0.0};
  if (m.geometry == Geometry::axisymmetric && std::fabs(p.r) < near.gap) {
    near.gap = std::fabs(p.r);
    near.at = {0.0, p.z};
    near.boundary = -2;
  }
  for (int b = 0; b <= m.last_boundary; ++b) {
    if (b == d) continue;
    for (int e = boundary_first_node(m, b); e <= boundary_last_element(m, b); ++e) {
      const std::vector<RegionPoint> chain = element_chain(m, e, arc_pieces);
      for (std::size_t k = 1; k < chain.size(); ++k) {
        const RegionPoint q = nearest_on_piece(p, chain[k - 1], chain[k]);
        const double gap = distance(p, q);
        if (gap < near.gap) near = {gap, q, b, e};
      }
    }
  }
  if (near.gap > near_miss_fraction * own_length) return;
  const std::string other = near.boundary == -1   ? std::string("the grounded plane")
                            : near.boundary == -2 ? std::string("the axis")
                                                  : "boundary " + std::to_string(near.boundary + 1);
  warn_problem_line(echo, line, end + ", " + gap_text(near.gap) + " from " + other +
                       " without meeting it at a node (its end element is " + gap_text(own_length) +
                       " long): no junction is formed, and the field in the gap is resolved by no element. If they "
                       "are meant to meet, end it at " + point_text(near.at) +
                       (near.boundary >= 0 ? " (with a node of boundary " + std::to_string(near.boundary + 1) + " there)"
                                           : std::string()));
}

}  // namespace

void check_interface_ends(const ProblemModel& m, const ProblemRecord& record, std::FILE* echo) {
  for (int d = 0; d <= m.last_boundary; ++d) {
    if (m.boundary_type[std::size_t(d)] != BoundaryKind::interface || boundary_is_closed(m, d)) continue;
    const int first = boundary_first_node(m, d), last_element = boundary_last_element(m, d);
    if (last_element < first) continue;
    refuse_running_into(m, record, d);
    check_end(m, record, d, first, first, echo);
    check_end(m, record, d, boundary_last_node(m, d), last_element, echo);
  }
}
