#include "solver/run/refined_problem_text.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "solver/base/run_error.h"
#include "solver/problem/discretize_segment.h"

namespace {

// Two element steps of one segment that differ by less than this fraction
// of the step are one step: the breaks of repeated bisections of i/n agree
// to rounding, and a step written as a run of equal steps is placed again
// by the discretization to rounding.
constexpr double same_step = 1e-9;
// A node of the file's mesh is where the refined text puts it when within
// this fraction of the length of the file's element there.
constexpr double same_node = 1e-6;

std::vector<std::string_view> words_of(const std::string& text) {
  std::string_view rest(text);
  if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);  // a UTF-8 byte-order mark
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && std::strchr(" \t\r\n\f\v", rest[i]) != nullptr) ++i;
    const std::size_t start = i;
    while (i < rest.size() && std::strchr(" \t\r\n\f\v", rest[i]) == nullptr) ++i;
    if (i > start) words.push_back(rest.substr(start, i - start));
  }
  return words;
}

int fixed_value_count(int kind) {
  switch (kind) {
    case kind_parallel_to_r:
    case kind_perpendicular_to_r: return 1;
    case kind_angled_line:
    case kind_two_points: return 2;
    case kind_elliptic_arc: return 4;
    default: return 0;
  }
}

std::string number(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

// Reads the words in grammar order and says where they stand.
struct Cursor {
  const std::vector<std::string_view>& words;
  std::size_t next = 0;
  std::string_view take() {
    if (next >= words.size()) throw RunError("\nError: the refinement lost its place in norvex.in.\n");
    return words[next++];
  }
};

// One sub-segment: its fraction range and element count.
struct Piece {
  double from = 0.0, to = 1.0;
  int elements = 1;
};

std::vector<Piece> pieces_of(const SegmentMesh& mesh) {
  std::vector<Piece> pieces;
  const std::vector<double>& b = mesh.breaks;
  std::size_t i = 0;
  while (i + 1 < b.size()) {
    const double step = b[i + 1] - b[i];
    std::size_t j = i + 1;
    while (j + 1 < b.size() && std::fabs((b[j + 1] - b[j]) - step) <= same_step * step) ++j;
    pieces.push_back({b[i], b[j], int(j - i)});
    i = j;
  }
  return pieces;
}

// The parameter of a segment at a fraction of its range, the ends exactly
// as the file writes them.
std::string parameter_at(std::string_view start_word, std::string_view end_word, double start, double end,
                         double f) {
  if (f == 0.0) return std::string(start_word);
  if (f == 1.0) return std::string(end_word);
  return number(start + (end - start) * f);
}

// The node of the mesh at break j of segment `index` of `parsed` (its
// sub-segments numbered from `first_record`), given the pieces.
int node_at_break(const ParsedProblem& parsed, std::size_t first_record, const std::vector<Piece>& pieces,
                  const SegmentMesh& mesh, std::size_t j) {
  std::size_t count = 0;
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    const std::size_t k = std::size_t(pieces[p].elements);
    if (j < count + k) return parsed.record.segments[first_record + p].first_node + int(j - count);
    count += k;
  }
  (void)mesh;
  // The end of the segment: the start of the next record of the boundary,
  // the boundary's first node (closed), or the node after the last element.
  const SegmentRecord& last = parsed.record.segments[first_record + pieces.size() - 1];
  const std::size_t after = first_record + pieces.size();
  if (after < parsed.record.segments.size() && parsed.record.segments[after].boundary == last.boundary)
    return parsed.record.segments[after].first_node;
  if (boundary_is_closed(parsed.model, last.boundary)) return boundary_first_node(parsed.model, last.boundary);
  return last.first_node + pieces.back().elements;
}

}  // namespace

RefinedMesh file_mesh(const ParsedProblem& parsed) {
  RefinedMesh mesh;
  for (const SegmentRecord& s : parsed.record.segments) {
    SegmentMesh m;
    const int n = s.input.elements;
    for (int i = 0; i <= n; ++i) m.breaks.push_back(double(i) / n);
    m.breaks.back() = 1.0;
    mesh.segments.push_back(std::move(m));
  }
  return mesh;
}

int mesh_node_count(const ParsedProblem& parsed, const RefinedMesh& mesh) {
  int nodes = parsed.model.last_node + 1;
  for (std::size_t i = 0; i < mesh.segments.size() && i < parsed.record.segments.size(); ++i)
    nodes += int(mesh.segments[i].breaks.size()) - 1 - parsed.record.segments[i].input.elements;
  return nodes;
}

std::string refined_problem_text(const std::string& original, const ParsedProblem& parsed, const RefinedMesh& mesh) {
  const ProblemModel& m = parsed.model;
  const std::vector<std::string_view> words = words_of(original);
  Cursor in{words};
  std::string out;
  const auto copy = [&](int count, const char* end) {
    for (int i = 0; i < count; ++i) {
      if (i > 0) out += ' ';
      out.append(in.take());
    }
    out += end;
  };
  // One more word on the line.
  const auto add = [&](std::string_view word) {
    out += ' ';
    out.append(word);
  };
  const bool resistive = m.field_type == FieldType::ac_resistive;
  copy(4 + (resistive ? 1 : 0), "\n");
  const int boundaries = m.last_boundary + 1;
  copy(1, "\n");
  copy(boundaries, "\n");
  std::size_t record = 0;
  for (int b = 0; b < boundaries; ++b) {
    const BoundaryKind type = m.boundary_type[b];
    // The boundary's segment count becomes its count of sub-segments.
    std::size_t pieces_in_boundary = 0;
    for (std::size_t r = record; r < parsed.record.segments.size() && parsed.record.segments[r].boundary == b; ++r)
      pieces_in_boundary += pieces_of(mesh.segments[r]).size();
    out.append(in.take());
    in.take();
    add(std::to_string(pieces_in_boundary));
    int values = 0;
    if (type == BoundaryKind::known_potential) values = m.field_type == FieldType::dc ? 1 : 2;
    if (type == BoundaryKind::interface) values = resistive ? 4 : 2;
    if (values > 0) out += " ";
    copy(values, "\n");
    for (int s = 0; s < m.segment_count[b]; ++s, ++record) {
      if (record >= parsed.record.segments.size() || record >= mesh.segments.size())
        throw RunError("\nError: the refinement lost its place in norvex.in.\n");
      const SegmentInput& seg = parsed.record.segments[record].input;
      const std::string_view kind = in.take();
      in.take();  // the element count
      const std::string_view rho = (type == BoundaryKind::interface && resistive) ? in.take() : std::string_view();
      std::vector<std::string_view> fixed;
      for (int k = 0; k < fixed_value_count(seg.kind); ++k) fixed.push_back(in.take());
      const std::string_view start = in.take(), end = in.take();
      for (const Piece& p : pieces_of(mesh.segments[record])) {
        out.append(kind);
        add(std::to_string(p.elements));
        if (!rho.empty()) add(rho);
        if (seg.kind == kind_two_points) {
          // The end points of the piece on the line between the two points.
          const double r1 = seg.fixed[0], z1 = seg.fixed[1];
          const auto point = [&](double f, std::string& r, std::string& z) {
            if (f == 0.0) {
              r = std::string(fixed[0]), z = std::string(fixed[1]);
            } else if (f == 1.0) {
              r = std::string(start), z = std::string(end);
            } else {
              r = number(r1 + (seg.start - r1) * f), z = number(z1 + (seg.end - z1) * f);
            }
          };
          std::string ra, za, rb, zb;
          point(p.from, ra, za);
          point(p.to, rb, zb);
          for (const std::string* w : {&ra, &za, &rb, &zb}) add(*w);
          out += '\n';
        } else {
          for (const std::string_view f : fixed) add(f);
          add(parameter_at(start, end, seg.start, seg.end, p.from));
          add(parameter_at(start, end, seg.start, seg.end, p.to));
          out += '\n';
        }
      }
    }
  }
  return out;
}

void check_refined_nodes(const ParsedProblem& original, const ParsedProblem& refined, const RefinedMesh& mesh) {
  const ProblemModel& o = original.model;
  const ProblemModel& r = refined.model;
  std::size_t first_record = 0;
  for (std::size_t si = 0; si < original.record.segments.size(); ++si) {
    const SegmentRecord& seg = original.record.segments[si];
    const std::vector<Piece> pieces = pieces_of(mesh.segments[si]);
    const auto moved = [&] {
      return RunError("\nError: the refined mesh of boundary " + std::to_string(seg.boundary + 1) + ", segment " +
                      std::to_string(seg.segment + 1) +
                      " does not keep the nodes of norvex.in (its sub-segments were attached elsewhere); "
                      "the refinement stops.\n");
    };
    if (first_record + pieces.size() > refined.record.segments.size()) throw moved();
    for (std::size_t p = 0; p < pieces.size(); ++p)
      if (refined.record.segments[first_record + p].input.elements != pieces[p].elements) throw moved();
    // Every node of the file's segment where the refined text puts it.
    const int n = seg.input.elements;
    const std::vector<double>& breaks = mesh.segments[si].breaks;
    std::size_t j = 0;
    for (int i = 0; i <= n; ++i) {
      const double f = i == n ? 1.0 : double(i) / n;
      while (j < breaks.size() && breaks[j] < f) ++j;
      if (j >= breaks.size() || breaks[j] != f) throw moved();
      const int on = seg.first_node + i == seg.first_node + n
                         ? node_at_break(original, si, {Piece{0.0, 1.0, n}}, mesh.segments[si], std::size_t(n))
                         : seg.first_node + i;
      const int rn = node_at_break(refined, first_record, pieces, mesh.segments[si], j);
      const int element = std::min(seg.first_node + std::min(i, n - 1), o.last_node);
      const int element_end = node_at_break(original, si, {Piece{0.0, 1.0, n}}, mesh.segments[si],
                                            std::size_t(std::min(i, n - 1) + 1));
      const double length = std::hypot(o.node_r[element_end] - o.node_r[element], o.node_z[element_end] - o.node_z[element]);
      if (std::hypot(r.node_r[rn] - o.node_r[on], r.node_z[rn] - o.node_z[on]) > same_node * length) throw moved();
    }
    first_record += pieces.size();
  }
}

std::vector<MeshElement> mesh_elements(const ParsedProblem& refined, const RefinedMesh& mesh) {
  std::vector<MeshElement> elements;
  std::size_t first_record = 0;
  for (std::size_t si = 0; si < mesh.segments.size(); ++si) {
    const std::vector<Piece> pieces = pieces_of(mesh.segments[si]);
    if (first_record + pieces.size() > refined.record.segments.size()) break;
    for (std::size_t j = 0; j + 1 < mesh.segments[si].breaks.size(); ++j)
      elements.push_back({si, j, node_at_break(refined, first_record, pieces, mesh.segments[si], j),
                          node_at_break(refined, first_record, pieces, mesh.segments[si], j + 1)});
    first_record += pieces.size();
  }
  return elements;
}
