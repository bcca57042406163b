#include "solver/problem/region_map.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <map>
#include <numeric>
#include <set>
#include <unordered_map>
#include <string>
#include <utility>

#include "solver/base/run_error.h"
#include "solver/problem/element_points.h"
#include "solver/problem/geometric_measures.h"

namespace {

// Two declarations of one region's permittivity (or resistivity) that
// differ by less than this fraction are the same value typed twice.
constexpr double same_value_fraction = 1e-6;
// The medium of a region that no interface side declares: the gas.
constexpr double gas_permittivity = 1.0;
constexpr double undeclared_resistivity = 1e25;  // Ohm m, as the reader's default
// A point inside a region is tried this fraction of an outline edge's length
// off its middle, into the region; smaller fractions follow for thin regions.
constexpr double inside_offsets[] = {0.25, 0.05, 1e-2, 1e-3, 1e-4};
// A face cycle whose area is below this fraction of its perimeter squared
// runs along edges and back (a contour ending free) and encloses nothing.
constexpr double enclosed_nothing = 1e-12;
// An open contour's end this close to an edge of another (a fraction of the
// edge's length) ends on it: the contour check accepts no nearer approach
// that is not a junction.
constexpr double end_on_edge = 0.01;
constexpr int plane_edge = -1;  // an edge on the grounded plane z = 0
constexpr int axis_edge = -2;   // an edge on the axis r = 0

double distance(RegionPoint a, RegionPoint b) { return std::hypot(a.r - b.r, a.z - b.z); }

struct Vertex {
  RegionPoint at;
  double reach = 0.0;  // m, within this another point is the same place
};

struct Edge {
  int from = 0, to = 0;  // vertices, along the direction of travel
  int boundary = 0;      // 0-based, or plane_edge / axis_edge
  int element = -1;      // the element it is a piece of (-1 on the plane or the axis)
};

int find_root(std::vector<int>& parent, int i) {
  while (parent[std::size_t(i)] != i) {
    parent[std::size_t(i)] = parent[std::size_t(parent[std::size_t(i)])];
    i = parent[std::size_t(i)];
  }
  return i;
}

// The points the outlines follow: every node, and the middle of every arc
// element (on its curve), so that a region between two arcs that share
// their end nodes (a thin crescent) is not lost between their chords.
struct Points {
  std::vector<Vertex> points;
  std::vector<int> node_point;  // per node
  std::vector<int> middle_point;  // per element, -1 for straight ones
};

Points place_points(const ProblemModel& m) {
  Points p;
  const std::size_t nodes = std::size_t(m.last_node + 1);
  p.node_point.assign(nodes, -1);
  p.middle_point.assign(nodes, -1);
  for (int i = 0; i <= m.last_node; ++i) {
    p.node_point[std::size_t(i)] = int(p.points.size());
    p.points.push_back({{m.node_r[std::size_t(i)], m.node_z[std::size_t(i)]}, same_place_reach(i, m)});
  }
  for (int b = 0; b <= m.last_boundary; ++b)
    for (int e = boundary_first_node(m, b); e <= boundary_last_element(m, b); ++e) {
      if (!is_curved(m.element_type[std::size_t(e)])) continue;
      const RegionPoint mid = point_along_element(m, e, 0.5);
      p.middle_point[std::size_t(e)] = int(p.points.size());
      p.points.push_back({mid, same_place_fraction * element_length(e, m)});
    }
  return p;
}

// Points closer than the larger of their reaches are one vertex. Each point
// is compared with those in its own and the neighbouring cells of a grid
// as fine as the largest reach, so the work grows with the points.
std::vector<int> merge_points(const std::vector<Vertex>& points) {
  std::vector<int> parent(points.size());
  std::iota(parent.begin(), parent.end(), 0);
  double widest = 0.0;
  for (const Vertex& v : points) widest = std::max(widest, v.reach);
  if (!(widest > 0.0) || !std::isfinite(widest)) widest = 1.0;
  const auto cell = [widest](double v) { return std::int64_t(std::floor(v / widest)); };
  const auto key = [](std::int64_t i, std::int64_t j) { return (std::uint64_t(i) << 32) ^ std::uint64_t(std::uint32_t(j)); };
  std::unordered_map<std::uint64_t, std::vector<int>> grid;
  for (std::size_t k = 0; k < points.size(); ++k) {
    const std::int64_t i = cell(points[k].at.r), j = cell(points[k].at.z);
    for (std::int64_t di = -1; di <= 1; ++di)
      for (std::int64_t dj = -1; dj <= 1; ++dj) {
        const auto found = grid.find(key(i + di, j + dj));
        if (found == grid.end()) continue;
        for (const int other : found->second) {
          const Vertex& a = points[k];
          const Vertex& b = points[std::size_t(other)];
          if (distance(a.at, b.at) <= std::max(a.reach, b.reach))
            parent[std::size_t(find_root(parent, int(k)))] = find_root(parent, other);
        }
      }
    grid[key(i, j)].push_back(int(k));
  }
  std::vector<int> vertex(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) vertex[i] = find_root(parent, int(i));
  return vertex;
}

struct Graph {
  std::vector<RegionPoint> vertices;
  std::vector<Edge> edges;
  std::vector<int> node_vertex;  // per node
};

// An open contour may end on another one between its nodes (an interface
// ending on a coating): the edge it ends on is split there, so that the end
// divides the regions as it does in the arrangement. (An interface ending
// so on a conductor is refused by the contour check.)
void attach_free_ends(const ProblemModel& m, Graph& g) {
  std::vector<int> degree(g.vertices.size(), 0);
  for (const Edge& e : g.edges) ++degree[std::size_t(e.from)], ++degree[std::size_t(e.to)];
  for (int b = 0; b <= m.last_boundary; ++b) {
    if (boundary_is_closed(m, b)) continue;
    for (const int node : {boundary_first_node(m, b), boundary_last_node(m, b)}) {
      const int v = g.node_vertex[std::size_t(node)];
      if (degree[std::size_t(v)] != 1) continue;  // it meets something already
      const RegionPoint p = g.vertices[std::size_t(v)];
      for (std::size_t k = 0; k < g.edges.size(); ++k) {
        const Edge e = g.edges[k];
        if (e.from == v || e.to == v) continue;
        const RegionPoint a = g.vertices[std::size_t(e.from)], c = g.vertices[std::size_t(e.to)];
        const double dr = c.r - a.r, dz = c.z - a.z, length2 = dr * dr + dz * dz;
        if (!(length2 > 0.0)) continue;
        const double t = ((p.r - a.r) * dr + (p.z - a.z) * dz) / length2;
        if (t <= 0.0 || t >= 1.0) continue;
        const double off = std::fabs((p.r - a.r) * dz - (p.z - a.z) * dr) / std::sqrt(length2);
        if (off > end_on_edge * std::sqrt(length2)) continue;
        g.edges[k].to = v;
        g.edges.push_back({v, e.to, e.boundary, e.element});
        degree[std::size_t(v)] += 2;
        break;
      }
    }
  }
}

Graph build_graph(const ProblemModel& m) {
  const Points p = place_points(m);
  const std::vector<int> root = merge_points(p.points);
  Graph g;
  std::vector<int> index(p.points.size(), -1);
  std::vector<double> reach;
  for (std::size_t i = 0; i < p.points.size(); ++i) {
    const int r = root[i];
    if (index[std::size_t(r)] < 0) {
      index[std::size_t(r)] = int(g.vertices.size());
      g.vertices.push_back(p.points[std::size_t(r)].at);
      reach.push_back(0.0);
    }
    const int v = index[std::size_t(r)];
    reach[std::size_t(v)] = std::max(reach[std::size_t(v)], p.points[i].reach);
  }
  const auto vertex_of = [&](int point) { return index[std::size_t(root[std::size_t(point)])]; };
  g.node_vertex.resize(p.node_point.size());
  for (std::size_t i = 0; i < p.node_point.size(); ++i) g.node_vertex[i] = vertex_of(p.node_point[i]);

  std::set<std::pair<int, int>> seen;
  const auto add = [&](int a, int b, int boundary, int element) {
    if (a == b) return;
    if (!seen.insert({std::min(a, b), std::max(a, b)}).second) return;
    g.edges.push_back({a, b, boundary, element});
  };
  for (int b = 0; b <= m.last_boundary; ++b)
    for (int e = boundary_first_node(m, b); e <= boundary_last_element(m, b); ++e) {
      const int start = g.node_vertex[std::size_t(e)];
      const int end = g.node_vertex[std::size_t(element_end(m, e).node)];
      const int middle = p.middle_point[std::size_t(e)];
      if (middle >= 0) {
        add(start, vertex_of(middle), b, e);
        add(vertex_of(middle), end, b, e);
      } else {
        add(start, end, b, e);
      }
    }

  // The plane (and the axis) close the regions that reach them: an edge
  // between every two neighbouring points on them.
  const bool axisymmetric = m.geometry == Geometry::axisymmetric;
  std::vector<int> on_plane, on_axis;
  for (std::size_t v = 0; v < g.vertices.size(); ++v) {
    RegionPoint& at = g.vertices[v];
    if (std::fabs(at.z) <= reach[v]) {
      at.z = 0.0;
      on_plane.push_back(int(v));
    }
    if (axisymmetric && std::fabs(at.r) <= reach[v]) {
      at.r = 0.0;
      on_axis.push_back(int(v));
    }
  }
  if (axisymmetric && !on_plane.empty() && !on_axis.empty()) {
    // The origin joins the plane and the axis, unless a point is there already.
    int origin = -1;
    for (const int v : on_plane)
      if (g.vertices[std::size_t(v)].r == 0.0) origin = v;
    if (origin < 0) {
      origin = int(g.vertices.size());
      g.vertices.push_back({0.0, 0.0});
      on_plane.push_back(origin);
      on_axis.push_back(origin);
    }
  }
  const auto chain = [&](std::vector<int>& along, bool by_r, int kind) {
    std::sort(along.begin(), along.end(), [&](int a, int b) {
      return by_r ? g.vertices[std::size_t(a)].r < g.vertices[std::size_t(b)].r
                  : g.vertices[std::size_t(a)].z < g.vertices[std::size_t(b)].z;
    });
    along.erase(std::unique(along.begin(), along.end()), along.end());
    for (std::size_t k = 1; k < along.size(); ++k) add(along[k - 1], along[k], kind, -1);
  };
  chain(on_plane, true, plane_edge);
  chain(on_axis, false, axis_edge);
  attach_free_ends(m, g);
  return g;
}

// Faces of the planar graph: half-edge 2k runs along edge k, 2k + 1 back;
// each cycle keeps its face on its left.
struct Faces {
  std::vector<int> face_of;              // per half-edge
  std::vector<std::vector<int>> cycles;  // half-edges of each face cycle
  std::vector<double> area;              // signed (positive: counter-clockwise)
};

int half_edge_start(const Graph& g, int h) {
  const Edge& e = g.edges[std::size_t(h / 2)];
  return h % 2 == 0 ? e.from : e.to;
}

Faces trace_faces(const Graph& g) {
  const std::size_t halves = 2 * g.edges.size();
  std::vector<std::vector<std::pair<double, int>>> out(g.vertices.size());
  for (std::size_t h = 0; h < halves; ++h) {
    const int a = half_edge_start(g, int(h)), b = half_edge_start(g, int(h ^ 1));
    const RegionPoint pa = g.vertices[std::size_t(a)], pb = g.vertices[std::size_t(b)];
    out[std::size_t(a)].push_back({std::atan2(pb.z - pa.z, pb.r - pa.r), int(h)});
  }
  std::vector<int> position(halves, 0);
  for (auto& list : out) {
    std::sort(list.begin(), list.end());
    for (std::size_t k = 0; k < list.size(); ++k) position[std::size_t(list[k].second)] = int(k);
  }
  // After arriving at a vertex, leave by the next edge clockwise from the
  // one arrived along: the face stays on the left.
  const auto next = [&](int h) {
    const int twin = h ^ 1;
    const auto& list = out[std::size_t(half_edge_start(g, twin))];
    const int k = position[std::size_t(twin)];
    return list[std::size_t((k + int(list.size()) - 1) % int(list.size()))].second;
  };
  Faces f;
  f.face_of.assign(halves, -1);
  for (std::size_t start = 0; start < halves; ++start) {
    if (f.face_of[start] >= 0) continue;
    const int face = int(f.cycles.size());
    std::vector<int> cycle;
    double area = 0.0, perimeter = 0.0;
    // Relative to the cycle's first point, so that a small region far from
    // the origin keeps its digits.
    const RegionPoint o = g.vertices[std::size_t(half_edge_start(g, int(start)))];
    int h = int(start);
    do {
      f.face_of[std::size_t(h)] = face;
      cycle.push_back(h);
      const RegionPoint a = g.vertices[std::size_t(half_edge_start(g, h))];
      const RegionPoint b = g.vertices[std::size_t(half_edge_start(g, h ^ 1))];
      area += (a.r - o.r) * (b.z - o.z) - (b.r - o.r) * (a.z - o.z);
      perimeter += distance(a, b);
      h = next(h);
    } while (h != int(start) && cycle.size() <= halves);
    f.cycles.push_back(std::move(cycle));
    // A cycle that runs along a tree of edges and back encloses nothing:
    // what is left of its area is rounding.
    area *= 0.5;
    f.area.push_back(std::fabs(area) <= enclosed_nothing * perimeter * perimeter ? 0.0 : area);
  }
  return f;
}

std::vector<RegionPoint> cycle_points(const Graph& g, const std::vector<int>& cycle) {
  std::vector<RegionPoint> pts;
  for (const int h : cycle) pts.push_back(g.vertices[std::size_t(half_edge_start(g, h))]);
  return pts;
}

// Even-odd: a ray along +r crosses the loop an odd number of times.
bool inside_loop(const std::vector<RegionPoint>& loop, RegionPoint p) {
  bool in = false;
  for (std::size_t i = 0, j = loop.size() - 1; i < loop.size(); j = i++) {
    const RegionPoint a = loop[i], b = loop[j];
    if ((a.z > p.z) != (b.z > p.z)) {
      const double r = a.r + (p.z - a.z) * (b.r - a.r) / (b.z - a.z);
      if (p.r < r) in = !in;
    }
  }
  return in;
}

bool inside_loops(const std::vector<std::vector<RegionPoint>>& loops, RegionPoint p) {
  bool in = false;
  for (const auto& loop : loops)
    if (inside_loop(loop, p)) in = !in;
  return in;
}

// A point inside a bounded region: off the middle of one of its outer
// cycle's edges into the region (the face is on the edge's left), the
// longest edges first.
RegionPoint point_inside(const Graph& g, const std::vector<int>& outer, const std::vector<std::vector<RegionPoint>>& loops) {
  std::vector<int> by_length(outer);
  const auto length = [&](int h) {
    return distance(g.vertices[std::size_t(half_edge_start(g, h))], g.vertices[std::size_t(half_edge_start(g, h ^ 1))]);
  };
  std::stable_sort(by_length.begin(), by_length.end(), [&](int a, int b) { return length(a) > length(b); });
  for (const double fraction : inside_offsets)
    for (const int h : by_length) {
      const RegionPoint a = g.vertices[std::size_t(half_edge_start(g, h))];
      const RegionPoint b = g.vertices[std::size_t(half_edge_start(g, h ^ 1))];
      const double dr = b.r - a.r, dz = b.z - a.z;
      const RegionPoint p{0.5 * (a.r + b.r) - fraction * dz, 0.5 * (a.z + b.z) + fraction * dr};
      if (inside_loops(loops, p)) return p;
    }
  const RegionPoint a = g.vertices[std::size_t(half_edge_start(g, outer.front()))];
  return a;
}

std::string number_text(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

bool same_value(double a, double b) { return std::fabs(a - b) <= same_value_fraction * std::max(std::fabs(a), std::fabs(b)); }

struct Declaration {
  RegionSide side;
  double permittivity = 0.0, resistivity = 0.0;
};

std::string declaration_text(const Declaration& d, bool resistive) {
  std::string t = "boundary " + std::to_string(d.side.boundary + 1) + " (side " + std::to_string(d.side.side) +
                  ") declares relative permittivity " + number_text(d.permittivity);
  if (resistive) t += " and resistivity " + number_text(d.resistivity) + " Ohm m";
  return t;
}

// An open interface with both sides in one region ends free in it: its two
// media meet round its free end (a layer cut off far away is written so).
// Its two declarations tell nothing of the region as a whole.
bool ends_free_in(const Region& region, int boundary) {
  bool one = false, two = false;
  for (const RegionSide& s : region.sides)
    if (s.boundary == boundary) (s.side == 1 ? one : two) = true;
  return one && two;
}

void give_media(const ProblemModel& m, RegionMap& map, const std::vector<std::vector<int>>& region_boundaries,
                const std::vector<bool>& has_holes) {
  const bool resistive = m.field_type == FieldType::ac_resistive;
  for (std::size_t k = 0; k < map.regions.size(); ++k) {
    Region& region = map.regions[k];
    std::vector<Declaration> declared, free_ended;
    for (const RegionSide& s : region.sides) {
      if (m.boundary_type[std::size_t(s.boundary)] != BoundaryKind::interface) continue;
      const std::size_t b = std::size_t(s.boundary);
      const Declaration d{s, s.side == 1 ? m.permittivity1[b] : m.permittivity2[b],
                          s.side == 1 ? m.vol_rho1[b] : m.vol_rho2[b]};
      (ends_free_in(region, s.boundary) ? free_ended : declared).push_back(d);
    }
    for (const Declaration& d : declared) {
      const Declaration& first = declared.front();
      const bool differs =
          !same_value(d.permittivity, first.permittivity) || (resistive && !same_value(d.resistivity, first.resistivity));
      if (differs)
        throw RunError("\nError in norvex.in: the region around " + point_text(region.inside) +
                       " is declared twice differently: " + declaration_text(first, resistive) + ", " +
                       declaration_text(d, resistive) +
                       ". Each side of an interface gives the medium it faces; one of them is written the wrong way "
                       "round (its direction of travel) or with the wrong value\n");
    }
    for (const Declaration& d : free_ended)
      if (d.side.side == 1) region.free_ends.push_back(d.side.boundary);
    if (declared.empty() && !free_ended.empty()) declared.push_back(free_ended.front());
    if (!declared.empty()) {
      region.declared = true;
      region.permittivity = declared.front().permittivity;
      region.resistivity = declared.front().resistivity;
      continue;
    }
    // Enclosed by one conductor alone (the plane and the axis aside) and
    // holding nothing else: the inside of that conductor.
    const std::vector<int>& around = region_boundaries[k];
    const bool one_conductor = around.size() == 1 && is_conductor(m.boundary_type[std::size_t(around.front())]);
    if (region.bounded && one_conductor && !has_holes[k]) {
      region.kind = RegionKind::metal;
      region.permittivity = 0.0;
      region.resistivity = 0.0;
    } else {
      region.permittivity = gas_permittivity;
      region.resistivity = undeclared_resistivity;
    }
  }
}

void warn_reversed_interfaces(const ProblemModel& m, const RegionMap& map, std::FILE* echo) {
  const Region& outside = map.regions[std::size_t(map.unbounded)];
  if (same_value(outside.permittivity, gas_permittivity)) return;
  const auto closed_gas = std::find_if(map.regions.begin(), map.regions.end(), [](const Region& r) {
    return r.bounded && r.kind == RegionKind::medium && r.declared && same_value(r.permittivity, gas_permittivity);
  });
  if (closed_gas == map.regions.end()) return;
  std::string names;
  for (const RegionSide& s : outside.sides)
    if (m.boundary_type[std::size_t(s.boundary)] == BoundaryKind::interface)
      names += (names.empty() ? "" : ", ") + std::to_string(s.boundary + 1);
  const std::string message =
      "norvex.in: the open space round the arrangement gets relative permittivity " +
      number_text(outside.permittivity) + " while the closed region around " + point_text(closed_gas->inside) +
      " gets 1: the direction of travel of interface " + names +
      " is probably reversed (dielectric 1 lies on the right-hand side of travel). An arrangement immersed in a "
      "dielectric is solved as written";
  std::fprintf(stderr, "\nWarning: %s\n", message.c_str());
  if (echo) std::fprintf(echo, "\n** Warning: %s\n", message.c_str());
}

void assign_conductor_faces(const ProblemModel& m, RegionMap& map) {
  map.conductor_face.assign(std::size_t(m.last_node + 1), ConductorFace::normal_side);
  const auto is_medium = [&](int region) {
    return region >= 0 && map.regions[std::size_t(region)].kind == RegionKind::medium;
  };
  for (int b = 0; b <= m.last_boundary; ++b) {
    if (!is_conductor(m.boundary_type[std::size_t(b)])) continue;
    const int first = boundary_first_node(m, b), last_element = boundary_last_element(m, b);
    std::vector<ConductorFace> element_face;
    for (int e = first; e <= last_element; ++e) {
      const bool one = is_medium(map.side1_region[std::size_t(e)]), two = is_medium(map.side2_region[std::size_t(e)]);
      element_face.push_back(one && two ? ConductorFace::two_faced
                                        : (!one && two ? ConductorFace::reversed : ConductorFace::normal_side));
    }
    if (element_face.empty()) continue;
    // A node takes the faces of the elements on either side of it: a second
    // face where either has one, turned round only where both are.
    for (int n = first; n <= boundary_last_node(m, b); ++n) {
      const int after = std::min(n, last_element) - first;
      int before = n - 1 - first;
      if (before < 0) before = boundary_is_closed(m, b) ? last_element - first : after;
      const ConductorFace a = element_face[std::size_t(after)], c = element_face[std::size_t(before)];
      ConductorFace face = ConductorFace::normal_side;
      if (a == ConductorFace::two_faced || c == ConductorFace::two_faced) face = ConductorFace::two_faced;
      else if (a == ConductorFace::reversed && c == ConductorFace::reversed) face = ConductorFace::reversed;
      map.conductor_face[std::size_t(n)] = face;
    }
  }
}

}  // namespace

RegionMap build_region_map(const ProblemModel& m, std::FILE* echo) {
  const Graph g = build_graph(m);
  const Faces f = trace_faces(g);

  // Connected parts of the graph: a part's outer cycle is a hole in the face
  // of another part that holds it, or in the unbounded region.
  std::vector<int> parent(g.vertices.size());
  std::iota(parent.begin(), parent.end(), 0);
  for (const Edge& e : g.edges) parent[std::size_t(find_root(parent, e.from))] = find_root(parent, e.to);
  const auto part_of_face = [&](std::size_t face) {
    return find_root(parent, half_edge_start(g, f.cycles[face].front()));
  };

  RegionMap map;
  std::vector<int> region_of_face(f.cycles.size(), -1);
  std::vector<std::vector<RegionPoint>> outer_loop(f.cycles.size());
  for (std::size_t c = 0; c < f.cycles.size(); ++c) {
    outer_loop[c] = cycle_points(g, f.cycles[c]);
    if (f.area[c] <= 0.0) continue;
    region_of_face[c] = int(map.regions.size());
    Region r;
    r.loops.push_back(outer_loop[c]);
    map.regions.push_back(std::move(r));
  }
  map.unbounded = int(map.regions.size());
  map.regions.push_back(Region{});
  map.regions.back().bounded = false;
  std::vector<bool> has_holes(map.regions.size(), false);
  for (std::size_t c = 0; c < f.cycles.size(); ++c) {
    if (f.area[c] > 0.0) continue;
    // The smallest face of another part that holds this outer cycle.
    const int part = part_of_face(c);
    const RegionPoint probe = outer_loop[c].front();
    int holder = -1;
    for (std::size_t d = 0; d < f.cycles.size(); ++d) {
      if (f.area[d] <= 0.0 || part_of_face(d) == part) continue;
      if (!inside_loop(outer_loop[d], probe)) continue;
      if (holder < 0 || f.area[d] < f.area[std::size_t(holder)]) holder = int(d);
    }
    const int region = holder < 0 ? map.unbounded : region_of_face[std::size_t(holder)];
    region_of_face[c] = region;
    map.regions[std::size_t(region)].loops.push_back(outer_loop[c]);
    if (region != map.unbounded) has_holes[std::size_t(region)] = true;
  }

  // The sides: half-edge 2k runs along the direction of travel, so its face
  // (on the left) is side 2, and its twin's is side 1.
  const std::size_t nodes = std::size_t(m.last_node + 1);
  map.side1_region.assign(nodes, -1);
  map.side2_region.assign(nodes, -1);
  std::vector<std::set<std::pair<int, int>>> sides(map.regions.size());
  std::vector<std::set<int>> boundaries_around(map.regions.size());
  for (std::size_t k = 0; k < g.edges.size(); ++k) {
    const Edge& e = g.edges[k];
    const int left = region_of_face[std::size_t(f.face_of[2 * k])];
    const int right = region_of_face[std::size_t(f.face_of[2 * k + 1])];
    if (e.element < 0) continue;
    if (map.side1_region[std::size_t(e.element)] < 0) {
      map.side1_region[std::size_t(e.element)] = right;
      map.side2_region[std::size_t(e.element)] = left;
    }
    sides[std::size_t(right)].insert({e.boundary, 1});
    sides[std::size_t(left)].insert({e.boundary, 2});
    boundaries_around[std::size_t(right)].insert(e.boundary);
    boundaries_around[std::size_t(left)].insert(e.boundary);
  }
  std::vector<std::vector<int>> region_boundaries(map.regions.size());
  for (std::size_t k = 0; k < map.regions.size(); ++k) {
    for (const auto& [b, s] : sides[k]) map.regions[k].sides.push_back({b, s});
    region_boundaries[k].assign(boundaries_around[k].begin(), boundaries_around[k].end());
  }

  // A point in each: the unbounded region's lies above everything.
  double top = 0.0, left = 0.0, right = 0.0;
  for (const RegionPoint& v : g.vertices) top = std::max(top, v.z), left = std::min(left, v.r), right = std::max(right, v.r);
  const double extent = std::max({top, right - left, 1e-3});
  for (std::size_t k = 0; k < map.regions.size(); ++k) {
    Region& r = map.regions[k];
    if (!r.bounded) {
      r.inside = {m.geometry == Geometry::axisymmetric ? 0.5 * right : 0.5 * (left + right), top + 0.5 * extent};
      continue;
    }
    for (std::size_t c = 0; c < f.cycles.size(); ++c)
      if (f.area[c] > 0.0 && region_of_face[c] == int(k)) r.inside = point_inside(g, f.cycles[c], r.loops);
  }

  give_media(m, map, region_boundaries, has_holes);
  warn_reversed_interfaces(m, map, echo);
  assign_conductor_faces(m, map);

  map.triple_point.assign(nodes, 0);
  std::vector<char> interface_end(g.vertices.size(), 0), conductor_node(g.vertices.size(), 0);
  for (int b = 0; b <= m.last_boundary; ++b) {
    const bool interface = m.boundary_type[std::size_t(b)] == BoundaryKind::interface;
    if (interface && !boundary_is_closed(m, b)) {
      interface_end[std::size_t(g.node_vertex[std::size_t(boundary_first_node(m, b))])] = 1;
      interface_end[std::size_t(g.node_vertex[std::size_t(boundary_last_node(m, b))])] = 1;
    }
    if (!interface)
      for (int n = boundary_first_node(m, b); n <= boundary_last_node(m, b); ++n)
        conductor_node[std::size_t(g.node_vertex[std::size_t(n)])] = 1;
  }
  for (std::size_t n = 0; n < nodes; ++n) {
    const std::size_t v = std::size_t(g.node_vertex[n]);
    const int b = boundary_of_node(m, int(n));
    const bool interface = m.boundary_type[std::size_t(b)] == BoundaryKind::interface;
    const bool end = interface && (int(n) == boundary_first_node(m, b) || int(n) == boundary_last_node(m, b)) &&
                     !boundary_is_closed(m, b);
    if (conductor_node[v] && (end || (!interface && interface_end[v]))) map.triple_point[n] = 1;
  }
  return map;
}

int region_at(const RegionMap& map, RegionPoint p) {
  int best = map.unbounded;
  double best_area = 0.0;
  for (std::size_t k = 0; k < map.regions.size(); ++k) {
    const Region& r = map.regions[k];
    if (!r.bounded || !inside_loops(r.loops, p)) continue;
    // The outer loop's area: holes of a holding region are regions of their own.
    double area = 0.0;
    const auto& loop = r.loops.front();
    for (std::size_t i = 0, j = loop.size() - 1; i < loop.size(); j = i++) area += loop[j].r * loop[i].z - loop[i].r * loop[j].z;
    area = std::fabs(0.5 * area);
    if (best == map.unbounded || area < best_area) best = int(k), best_area = area;
  }
  return best;
}

bool is_triple_point(const RegionMap& map, int node) {
  return node >= 0 && std::size_t(node) < map.triple_point.size() && map.triple_point[std::size_t(node)] != 0;
}

int side_region(const RegionMap& map, int element, int side) {
  const std::vector<int>& table = side == 1 ? map.side1_region : map.side2_region;
  return element >= 0 && std::size_t(element) < table.size() ? table[std::size_t(element)] : -1;
}
