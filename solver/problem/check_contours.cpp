#include "solver/problem/check_contours.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "solver/base/physical_constants.h"
#include "solver/problem/check_interface_ends.h"
#include "solver/problem/element_geometry.h"
#include "solver/problem/problem_messages.h"

namespace {


// A fault is a move, gap or approach of more than 1 % of the length of the
// elements concerned. The solution varies linearly over an element, so the
// solver cannot tell apart two geometries that differ by much less than an
// element; a junction off by a few percent of an element, by contrast,
// already folds that element (the stress at the fold is then the highest of
// the problem). Values typed with four or more significant figures, such as
// an arc end at 45 degrees written as 0.7071, stay far below 1 %.
constexpr double fault_fraction = 0.01;
// A disagreement below this fraction of an element is the rounding of typed
// values and is not worth a warning.
constexpr double rounding_fraction = 1e-6;
// Arc elements are followed by chords of at most half a degree of the
// ellipse parameter: their sagitta is below 1e-5 of the radius, far below
// the tolerances.
const double arc_step = pi / 360.0;
constexpr int max_pieces_per_element = 4096;

struct Point {
  double r = 0.0, z = 0.0;
};

double distance(Point a, Point b) { return std::hypot(a.r - b.r, a.z - b.z); }

std::string point_text(Point p) {
  // Rounding leaves 1e-17 where a point is on the axis.
  const auto shown = [](double v) { return std::fabs(v) < 1e-12 ? 0.0 : v; };
  char text[80];
  std::snprintf(text, sizeof text, "(%.6g, %.6g)", shown(p.r), shown(p.z));
  return text;
}

std::string length_text(double d) {
  char text[40];
  std::snprintf(text, sizeof text, "%.3g m", d);
  return text;
}

// Where the discretization put one segment.
struct Span {
  const SegmentRecord* record = nullptr;
  int first = 0, last = 0;  // its elements
  int end_node = 0;         // node its last element ends at
  double end_param = 0.0;   // parameter at which its last element ends (radians on an arc)
};

// The point of element e's curve at parameter t.
Point point_on(const ProblemModel& m, int e, double t) {
  const ElementPoint p = element_point(m, e, t);
  return {p.r, p.z};
}

// Whether element e is curved (traced by chords) or straight.
bool is_curved(const ProblemModel& m, int e) {
  switch (m.element_type[e]) {
    case ElementKind::straight: return false;
    case ElementKind::arc: return true;
  }
  return false;
}

Point node_point(const ProblemModel& m, int n) { return {m.node_r[n], m.node_z[n]}; }

// The elements as chains of points along their curves, from their start node
// to their end node.
struct Elements {
  std::vector<std::vector<Point>> points;
  std::vector<double> length;
  std::vector<int> end_node;
  std::vector<int> span;  // index into the spans
  // The element starts (ends) at the first (last) node of an open boundary.
  std::vector<char> free_start, free_end;
};

Elements trace_elements(const ProblemModel& m, const std::vector<Span>& spans) {
  Elements el;
  const std::size_t count = std::size_t(m.last_node + 1);
  el.points.resize(count);
  el.length.assign(count, 0.0);
  el.end_node.assign(count, -1);
  el.span.assign(count, -1);
  el.free_start.assign(count, 0);
  el.free_end.assign(count, 0);
  for (int b = 0; b <= m.last_boundary; ++b) {
    if (boundary_is_closed(m, b)) continue;
    el.free_start[std::size_t(boundary_first_node(m, b))] = 1;
    el.free_end[std::size_t(boundary_last_element(m, b))] = 1;
  }
  // The half-degree chords, unless they would come to more than 64 points
  // per element over the whole problem (many coarse arcs): then coarser.
  double sweep_steps = 0.0;
  for (const Span& sp : spans)
    if (is_curved(m, sp.first)) sweep_steps += std::fabs(sp.end_param - m.node_param[sp.first]) / arc_step;
  const double step = arc_step * std::max(1.0, sweep_steps / (64.0 * double(count)));
  for (std::size_t k = 0; k < spans.size(); ++k) {
    const Span& sp = spans[k];
    for (int e = sp.first; e <= sp.last; ++e) {
      const int end = e < sp.last ? e + 1 : sp.end_node;
      const double t0 = m.node_param[e];
      const double t1 = e < sp.last ? m.node_param[e + 1] : sp.end_param;
      std::vector<Point>& pts = el.points[e];
      pts.push_back(node_point(m, e));
      if (is_curved(m, e)) {
        const ElementShape shape = element_shape(m, e);
        const double steps = std::ceil(std::fabs(t1 - t0) / step);
        const int pieces = int(std::clamp(steps, 1.0, double(max_pieces_per_element)));
        for (int i = 1; i < pieces; ++i) {
          const ElementPoint p = shape_point(shape, t0 + (t1 - t0) * i / pieces);
          pts.push_back({p.r, p.z});
        }
      }
      pts.push_back(node_point(m, end));
      double length = 0.0;
      for (std::size_t i = 1; i < pts.size(); ++i) length += distance(pts[i - 1], pts[i]);
      el.length[e] = length;
      el.end_node[e] = end;
      el.span[e] = int(k);
    }
  }
  return el;
}

// Mean element length of a segment as the file describes it: to where its
// curve ends, not to a node that a junction or the closing moved.
double mean_element_length(const ProblemModel& m, const Span& sp) {
  double length = 0.0;
  for (int e = sp.first; e < sp.last; ++e) length += distance(node_point(m, e), node_point(m, e + 1));
  length += distance(node_point(m, sp.last), point_on(m, sp.last, sp.end_param));
  return length / (sp.last - sp.first + 1);
}

std::string where(const Span& sp) {
  return "boundary " + std::to_string(sp.record->boundary + 1) + ", segment " + std::to_string(sp.record->segment + 1);
}

// Where the file says a segment starts.
Point declared_start(const SegmentInput& in) {
  const auto& f = in.fixed;
  switch (in.kind) {
    case kind_parallel_to_r: return {in.start, f[0]};
    case kind_perpendicular_to_r:
    case kind_angled_line: return {f[0], in.start};
    case kind_elliptic_arc: {
      const double u = in.start * pi / 180.0;
      return {f[0] + f[2] * std::cos(u), f[1] + f[3] * std::sin(u)};
    }
    default: return {f[0], f[1]};
  }
}

// A segment after the first takes its start from the junction node; an arc
// after a straight segment moves that node onto itself, an arc after an arc
// moves its own centre.
void check_junction(const ProblemModel& m, const Span& previous, const Span& sp, std::FILE* echo) {
  const SegmentRecord& rec = *sp.record;
  const double limit_length = std::min(mean_element_length(m, previous), mean_element_length(m, sp));
  const double limit = fault_fraction * limit_length;
  const Point junction{rec.junction_r, rec.junction_z};
  const Point placed = node_point(m, sp.first);
  const Point declared = declared_start(rec.input);
  const std::string here = where(sp) + ": ";
  const std::string before = "segment " + std::to_string(rec.segment);
  const std::string scale = " (more than 1 % of the adjoining elements' length, " + length_text(limit_length) + ")";

  const double node_move = distance(junction, placed);
  if (node_move > limit)
    refuse_problem_line(rec.line, here + "the arc starts at " + point_text(placed) + ", " + length_text(node_move) + " from " +
                         point_text(junction) + " where " + before +
                         " ends; the junction node would be moved onto the arc and the element before it would fold" +
                         scale + ". Start the arc where " + before + " ends, or end " + before + " where the arc starts");
  const bool arc_after_arc = rec.input.kind == kind_elliptic_arc && is_curved(m, previous.last);
  if (arc_after_arc) {
    const Point centre{rec.input.fixed[0], rec.input.fixed[1]};
    const Point moved{m.element_rc[sp.first], m.element_zc[sp.first]};
    const double centre_move = distance(centre, moved);
    if (centre_move > limit)
      refuse_problem_line(rec.line, here + "the arc's centre " + point_text(centre) + " would be moved by " +
                           length_text(centre_move) + " to " + point_text(moved) + " to start the arc at " +
                           point_text(junction) + " where " + before + " ends" + scale +
                           ". Give the centre and the starting angle of an arc that starts there");
  }
  const double start_gap = distance(declared, placed);
  if (start_gap > limit)
    refuse_problem_line(rec.line, here + "the file starts the segment at " + point_text(declared) + ", but it is attached at " +
                         point_text(placed) + " where " + before + " ends, " + length_text(start_gap) +
                         " away" + scale + ": the segment would not lie where the file puts it");
  const double largest = std::max(node_move, start_gap);
  if (largest > rounding_fraction * limit_length)
    warn_problem_line(echo, rec.line, here + "its start " + point_text(declared) + " is " + length_text(largest) + " from " +
                             point_text(junction) + " where " + before + " ends; the segment is attached there");
}

void check_arc_sweep(const ProblemModel& m, const Span& sp) {
  if (sp.record->input.kind != kind_elliptic_arc) return;
  const double sweep = std::fabs(sp.end_param - m.node_param[sp.first]) * 180.0 / pi;
  if (sweep > 360.0 * (1.0 + 1e-9)) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "the arc sweeps %.6g degrees (from %.6g to %.6g), more than one full turn: its elements would "
                  "lie on top of each other",
                  sweep, m.node_param[sp.first] * 180.0 / pi, sp.end_param * 180.0 / pi);
    refuse_problem_line(sp.record->line, where(sp) + ": " + text);
  }
}

void check_closure(const ProblemModel& m, const Span& first, const Span& last) {
  const Point start = node_point(m, first.first);
  const Point end = point_on(m, last.last, last.end_param);
  const double limit_length = std::min(mean_element_length(m, first), mean_element_length(m, last));
  const double gap = distance(start, end);
  if (gap > fault_fraction * limit_length)
    refuse_problem_line(last.record->line, where(last) + ": the boundary is closed, but its last segment ends at " +
                                  point_text(end) + ", " + length_text(gap) + " from its start " + point_text(start) +
                                  " (more than 1 % of the elements' length, " + length_text(limit_length) +
                                  "); the closing element would cut across. End the last segment at the start, "
                                  "or make the boundary open (0)");
}

// The image charges of the plane cancel a conductor's own charge where it
// touches the plane: its rows vanish and the system has no solution.
void check_conductor_above_plane(const ProblemModel& m, const Span& sp, const Elements& el) {
  if (!is_conductor(m.boundary_type[sp.record->boundary])) return;
  const char* height = m.geometry == Geometry::axisymmetric ? "z" : "y";
  for (int e = sp.first; e <= sp.last; ++e) {
    const auto lowest = std::min_element(el.points[e].begin(), el.points[e].end(),
                                         [](Point a, Point b) { return a.z < b.z; });
    if (lowest->z < fault_fraction * el.length[e])
      refuse_problem_line(sp.record->line, where(sp) + ": element " + std::to_string(e) + " of this conductor comes within " +
                                  length_text(std::max(lowest->z, 0.0)) + " of the grounded plane " + height +
                                  " = 0 at " + point_text(*lowest) + " (less than 1 % of its length, " +
                                  length_text(el.length[e]) +
                                  "): a conductor touching the plane cannot be solved. Lift it, or leave the part on "
                                  "the plane out (the plane is always a grounded conductor)");
  }
}

// ---- crossing, touching and overlapping ----

struct Closest {
  double distance = 0.0;
  Point on_a, on_b;
};

Point nearest_on_piece(Point p, Point a, Point b) {
  const double dr = b.r - a.r, dz = b.z - a.z;
  const double length2 = dr * dr + dz * dz;
  double t = length2 > 0.0 ? ((p.r - a.r) * dr + (p.z - a.z) * dz) / length2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return {a.r + t * dr, a.z + t * dz};
}

double cross(Point o, Point a, Point b) { return (a.r - o.r) * (b.z - o.z) - (a.z - o.z) * (b.r - o.r); }

Closest piece_distance(Point a0, Point a1, Point b0, Point b1) {
  const double d1 = cross(b0, b1, a0), d2 = cross(b0, b1, a1), d3 = cross(a0, a1, b0), d4 = cross(a0, a1, b1);
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) {
    const double t = d1 / (d1 - d2);
    const Point x{a0.r + t * (a1.r - a0.r), a0.z + t * (a1.z - a0.z)};
    return {0.0, x, x};
  }
  Closest best{distance(a0, nearest_on_piece(a0, b0, b1)), a0, nearest_on_piece(a0, b0, b1)};
  const auto consider = [&best](Point p, Point q, bool p_on_a) {
    const double d = distance(p, q);
    if (d < best.distance) best = p_on_a ? Closest{d, p, q} : Closest{d, q, p};
  };
  consider(a1, nearest_on_piece(a1, b0, b1), true);
  consider(b0, nearest_on_piece(b0, a0, a1), false);
  consider(b1, nearest_on_piece(b1, a0, a1), false);
  return best;
}

double distance_to_chain(Point p, const std::vector<Point>& chain) {
  double best = distance(p, chain.front());
  for (std::size_t i = 1; i < chain.size(); ++i) best = std::min(best, distance(p, nearest_on_piece(p, chain[i - 1], chain[i])));
  return best;
}

Point chain_middle(const std::vector<Point>& chain) {
  if (chain.size() % 2 == 1) return chain[chain.size() / 2];
  const Point a = chain[chain.size() / 2 - 1], b = chain[chain.size() / 2];
  return {0.5 * (a.r + b.r), 0.5 * (a.z + b.z)};
}

struct Piece {
  Point a, b;
  int element = 0;
};

struct Approach {
  Closest closest;
  int element_a = 0, element_b = 0;  // element_a < element_b
};

// Every pair of elements that come within the fault distance of each other,
// found through a grid of cells about one element long, so that the work
// grows with the number of elements and not with its square.
std::vector<Approach> close_element_pairs(const Elements& el) {
  std::vector<int> elements;
  for (std::size_t e = 0; e < el.points.size(); ++e)
    if (!el.points[e].empty()) elements.push_back(int(e));
  if (elements.size() < 2) return {};
  std::vector<double> lengths;
  double total = 0.0;
  for (const int e : elements) {
    lengths.push_back(el.length[e]);
    total += el.length[e];
  }
  std::nth_element(lengths.begin(), lengths.begin() + long(lengths.size() / 2), lengths.end());
  // The typical element, but not so small that a few long elements are cut
  // into more pieces than there are elements.
  double cell = std::max(lengths[lengths.size() / 2], total / (16.0 * double(elements.size())));
  // At most a billion cells across: the cell numbers stay well within their
  // integers even for boundaries far apart.
  double r_min = el.points[elements.front()].front().r, r_max = r_min;
  double z_min = el.points[elements.front()].front().z, z_max = z_min;
  for (const int e : elements)
    for (const Point& p : el.points[e]) {
      r_min = std::min(r_min, p.r), r_max = std::max(r_max, p.r);
      z_min = std::min(z_min, p.z), z_max = std::max(z_max, p.z);
    }
  cell = std::max(cell, 1e-9 * std::max(r_max - r_min, z_max - z_min));
  if (!(cell > 0.0) || !std::isfinite(cell)) cell = 1.0;

  std::vector<Piece> pieces;
  for (const int e : elements) {
    const std::vector<Point>& pts = el.points[e];
    for (std::size_t i = 1; i < pts.size(); ++i) {
      const int parts = int(std::clamp(std::ceil(distance(pts[i - 1], pts[i]) / cell), 1.0, 1e6));
      for (int k = 0; k < parts; ++k) {
        const double t0 = double(k) / parts, t1 = double(k + 1) / parts;
        const Point a{pts[i - 1].r + t0 * (pts[i].r - pts[i - 1].r), pts[i - 1].z + t0 * (pts[i].z - pts[i - 1].z)};
        const Point b{pts[i - 1].r + t1 * (pts[i].r - pts[i - 1].r), pts[i - 1].z + t1 * (pts[i].z - pts[i - 1].z)};
        pieces.push_back({a, b, e});
      }
    }
  }
  double r0 = pieces.front().a.r, z0 = pieces.front().a.z;
  for (const Piece& p : pieces) r0 = std::min({r0, p.a.r, p.b.r}), z0 = std::min({z0, p.a.z, p.b.z});
  r0 -= cell;
  z0 -= cell;
  std::unordered_map<std::uint64_t, std::vector<int>> grid;
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    const Piece& p = pieces[k];
    const double margin = std::min(fault_fraction * el.length[p.element], cell);
    const auto index = [&](double v, double origin) { return std::int64_t(std::floor((v - origin) / cell)); };
    const std::int64_t r_lo = index(std::min(p.a.r, p.b.r) - margin, r0), r_hi = index(std::max(p.a.r, p.b.r) + margin, r0);
    const std::int64_t z_lo = index(std::min(p.a.z, p.b.z) - margin, z0), z_hi = index(std::max(p.a.z, p.b.z) + margin, z0);
    for (std::int64_t i = r_lo; i <= r_hi; ++i)
      for (std::int64_t j = z_lo; j <= z_hi; ++j)
        grid[(std::uint64_t(i) << 32) ^ std::uint64_t(std::uint32_t(j))].push_back(int(k));
  }

  std::unordered_map<std::uint64_t, Approach> found;
  for (const auto& [key, members] : grid)
    for (std::size_t x = 0; x < members.size(); ++x)
      for (std::size_t y = x + 1; y < members.size(); ++y) {
        const Piece* p = &pieces[members[x]];
        const Piece* q = &pieces[members[y]];
        if (p->element == q->element) continue;
        if (p->element > q->element) std::swap(p, q);
        const double limit = fault_fraction * std::min(el.length[p->element], el.length[q->element]);
        const Closest c = piece_distance(p->a, p->b, q->a, q->b);
        if (c.distance > limit) continue;
        const std::uint64_t pair = (std::uint64_t(p->element) << 32) | std::uint64_t(q->element);
        auto [it, inserted] = found.try_emplace(pair, Approach{c, p->element, q->element});
        // Ties are broken by the points, so that the report does not depend on the grid's order.
        const auto before = [](const Closest& u, const Closest& v) {
          if (u.distance != v.distance) return u.distance < v.distance;
          if (u.on_a.r != v.on_a.r) return u.on_a.r < v.on_a.r;
          return u.on_a.z < v.on_a.z;
        };
        if (!inserted && before(c, it->second.closest)) it->second.closest = c;
      }
  std::vector<Approach> pairs;
  for (const auto& [key, a] : found) pairs.push_back(a);
  std::sort(pairs.begin(), pairs.end(), [](const Approach& u, const Approach& v) {
    return u.element_b != v.element_b ? u.element_b < v.element_b : u.element_a < v.element_a;
  });
  return pairs;
}

// Unit direction of the piece of a chain nearest to p.
Point tangent_near(Point p, const std::vector<Point>& chain) {
  std::size_t best = 1;
  double best_distance = distance(p, nearest_on_piece(p, chain[0], chain[1]));
  for (std::size_t i = 2; i < chain.size(); ++i) {
    const double d = distance(p, nearest_on_piece(p, chain[i - 1], chain[i]));
    if (d < best_distance) best_distance = d, best = i;
  }
  const Point a = chain[best - 1], b = chain[best];
  const double d = distance(a, b);
  return d > 0.0 ? Point{(b.r - a.r) / d, (b.z - a.z) / d} : Point{};
}

// Unit direction leaving the shared end point of an element's chain.
Point direction_from(const std::vector<Point>& chain, bool from_start) {
  const Point a = from_start ? chain[0] : chain[chain.size() - 1];
  const Point b = from_start ? chain[1] : chain[chain.size() - 2];
  const double d = distance(a, b);
  return d > 0.0 ? Point{(b.r - a.r) / d, (b.z - a.z) / d} : Point{};
}

void check_crossings(const ProblemModel& m, const std::vector<Span>& spans, const Elements& el) {
  for (const Approach& ap : close_element_pairs(el)) {
    const int a = ap.element_a, b = ap.element_b;
    const Span& sa = spans[el.span[a]];
    const Span& sb = spans[el.span[b]];
    const double limit = fault_fraction * std::min(el.length[a], el.length[b]);
    const std::string scale = " (less than 1 % of the shorter element's length, " +
                              length_text(std::min(el.length[a], el.length[b])) + ")";
    const std::string pair_text = where(sb) + " and " + where(sa);
    const std::string points = "the point " + point_text(ap.closest.on_b) + " of element " + std::to_string(b) +
                               " and the point " + point_text(ap.closest.on_a) + " of element " + std::to_string(a) +
                               " are " + length_text(ap.closest.distance) + " apart";
    const int line = std::max(sa.record->line, sb.record->line);
    const std::vector<Point>& ca = el.points[a];
    const std::vector<Point>& cb = el.points[b];

    // End points of the two elements that coincide: a shared node.
    bool shared = false;
    bool same_way = false;
    Point shared_point;
    for (const bool a_start : {true, false})
      for (const bool b_start : {true, false}) {
        const Point pa = a_start ? ca.front() : ca.back();
        const Point pb = b_start ? cb.front() : cb.back();
        if (distance(pa, pb) > limit) continue;
        shared = true;
        shared_point = pa;
        const Point ua = direction_from(ca, a_start), ub = direction_from(cb, b_start);
        // Leaving the node at an angle below 1 % of a radian, they stay
        // within 1 % of an element of each other: they lie on top of each other.
        if (ua.r * ub.r + ua.z * ub.z > std::cos(fault_fraction)) same_way = true;
      }
    // An open boundary may also end on another boundary between its nodes:
    // an insulator standing on an electrode, its end node on the electrode's
    // surface, is as much a triple junction as one at a shared node.
    bool ends_on_other = false;
    if (!shared) {
      const auto free_end_on = [&](int e, const std::vector<Point>& own, const std::vector<Point>& other) {
        for (const bool at_start : {true, false}) {
          if (!(at_start ? el.free_start[e] : el.free_end[e])) continue;
          const Point p = at_start ? own.front() : own.back();
          if (distance_to_chain(p, other) > limit) continue;
          ends_on_other = true;
          const Point u = direction_from(own, at_start);
          const Point t = tangent_near(p, other);
          if (std::fabs(u.r * t.r + u.z * t.z) > std::cos(fault_fraction)) same_way = true;
        }
      };
      free_end_on(a, ca, cb);
      free_end_on(b, cb, ca);
    }
    if (!shared && !ends_on_other) {
      refuse_problem_line(line, pair_text + (ap.closest.distance == 0.0 ? " cross: " : " touch: ") + points + scale +
                       ". Boundaries, and the parts of one boundary, may meet only at a shared node (a triple "
                       "junction); two boundaries on the same contour must be one boundary");
    }
    const bool conductors = m.boundary_type[sa.record->boundary] != BoundaryKind::interface && m.boundary_type[sb.record->boundary] != BoundaryKind::interface;
    if (conductors && sa.record->boundary != sb.record->boundary)
      refuse_problem_line(line, pair_text + " are two conductors that meet: " + points +
                       ". Conductors in contact are one electrode and must be one boundary; at different potentials they "
                       "cannot touch");
    // An end on the other boundary touches it at one point: its element's
    // middle may lie near the end (an end at the middle of an element) without
    // the two running on top of each other.
    const bool overlap = !ends_on_other && (distance_to_chain(chain_middle(ca), cb) <= limit ||
                                            distance_to_chain(chain_middle(cb), ca) <= limit);
    if (overlap || same_way)
      refuse_problem_line(line, pair_text + " overlap: element " + std::to_string(b) + " and element " + std::to_string(a) +
                       " run on top of each other from " + point_text(shared ? shared_point : ap.closest.on_a) +
                       " (the contour folds back, or two contours coincide)");
  }
}

}  // namespace

void check_contours(const ProblemModel& m, const ProblemRecord& record, std::FILE* echo) {
  std::vector<Span> spans;
  for (const SegmentRecord& rec : record.segments) {
    const int b = rec.boundary;
    Span sp;
    sp.record = &rec;
    sp.first = rec.first_node;
    sp.last = rec.first_node + rec.input.elements - 1;
    const bool closed = boundary_is_closed(m, b);
    const bool last_segment = rec.segment == m.segment_count[b] - 1;
    sp.end_node = last_segment && closed ? boundary_first_node(m, b) : sp.last + 1;
    sp.end_param = element_end(m, sp.last).param;
    spans.push_back(sp);
  }
  // Arcs of more than a turn first: tracing them would cost without bound.
  for (const Span& sp : spans) check_arc_sweep(m, sp);
  const Elements el = trace_elements(m, spans);
  std::size_t boundary_start = 0;
  for (std::size_t k = 0; k < spans.size(); ++k) {
    const Span& sp = spans[k];
    const SegmentRecord& rec = *sp.record;
    if (rec.segment == 0) boundary_start = k;
    if (rec.segment > 0) check_junction(m, spans[k - 1], sp, echo);
    check_conductor_above_plane(m, sp, el);
    if (rec.segment == m.segment_count[rec.boundary] - 1 && boundary_is_closed(m, rec.boundary))
      check_closure(m, spans[boundary_start], sp);
  }
  // Interface ends first: an end on a conductor, or one that runs into it,
  // is told with the place to mend rather than as a crossing or a touch.
  check_interface_ends(m, record, echo);
  check_crossings(m, spans, el);
}
