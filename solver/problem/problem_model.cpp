#include "solver/problem/problem_model.h"

#include <algorithm>
#include <cassert>

namespace {

template <class T>
void grow(std::vector<T>& v, std::size_t n) {
  // Must not shrink: vol_rho1 and vol_rho2 are grown by boundary index and by node index, so a
  // call for boundary 1 must leave the entries already made for 40 nodes.
  if (v.size() < n) v.resize(n);
}

template <class T>
void set_size(std::vector<T>& v, std::size_t n) {
  // Unlike grow, this also cuts an array that is longer than n.
  v.resize(n);
}

}  // namespace

void ensure_boundary_capacity(ProblemModel& m, int b) {
  assert(b >= 0);
  const std::size_t n = static_cast<std::size_t>(b) + 1;
  grow(m.boundary_type, n);
  grow(m.boundary_closed, n);
  grow(m.segment_count, n);
  grow(m.boundary_elements, n);
  grow(m.last_junction, n);
  grow(m.known_potential, n);
  grow(m.permittivity1, n);
  grow(m.permittivity2, n);
  grow(m.permittivity_ratio, n);
  grow(m.boundary_node_range, 3 * n);
  grow(m.junction_element, n);
  grow(m.junction_node, n);
  grow(m.junction_param, n);
  // The volume resistivities are per boundary while reading; they are
  // spread to nodes later and share the per-node sizing.
  grow(m.vol_rho1, n);
  grow(m.vol_rho2, n);
}

void ensure_junction_capacity(ProblemModel& m, int b, int j) {
  assert(b >= 0 && j >= 0);
  // Row b has to exist before its own length can be raised below.
  ensure_boundary_capacity(m, b);
  const std::size_t n = static_cast<std::size_t>(j) + 1;
  grow(m.junction_element[b], n);
  grow(m.junction_node[b], n);
  grow(m.junction_param[b], n);
}

void ensure_node_capacity(ProblemModel& m, int i) {
  assert(i >= 0);
  const std::size_t n = static_cast<std::size_t>(i) + 1;
  grow(m.node_r, n);
  grow(m.node_z, n);
  grow(m.node_param, n);
  grow(m.element_type, n);
  grow(m.element_rc, n);
  grow(m.element_angle, n);
  grow(m.element_zc, n);
  grow(m.element_a, n);
  grow(m.element_b, n);
  grow(m.sur_rho, n);
  grow(m.vol_rho1, n);
  grow(m.vol_rho2, n);
}

void resize_after_reading(ProblemModel& m) {
  // Clamping at -1 keeps an empty model usable: it gets 4 node entries and 1 boundary entry. With
  // last_node = 9 there are 14 entries, indices 0 to 13.
  const std::size_t nodes = static_cast<std::size_t>(std::max(m.last_node, -1) + 5);
  const std::size_t boundaries = static_cast<std::size_t>(std::max(m.last_boundary, -1) + 2);
  set_size(m.node_r, nodes);
  set_size(m.node_z, nodes);
  set_size(m.node_param, nodes);
  set_size(m.element_type, nodes);
  set_size(m.element_rc, nodes);
  set_size(m.element_angle, nodes);
  set_size(m.element_zc, nodes);
  set_size(m.element_a, nodes);
  set_size(m.element_b, nodes);
  set_size(m.sur_rho, nodes);
  // Per-boundary values live in the first entries until they are spread to
  // nodes, so these need room for both uses.
  set_size(m.vol_rho1, std::max(nodes, boundaries));
  set_size(m.vol_rho2, std::max(nodes, boundaries));

  set_size(m.boundary_type, boundaries);
  set_size(m.boundary_closed, boundaries);
  set_size(m.segment_count, boundaries);
  set_size(m.boundary_elements, boundaries);
  set_size(m.last_junction, boundaries);
  set_size(m.known_potential, boundaries);
  set_size(m.permittivity1, boundaries);
  set_size(m.permittivity2, boundaries);
  set_size(m.permittivity_ratio, boundaries);
  set_size(m.boundary_node_range, 3 * boundaries);
  set_size(m.junction_element, boundaries);
  set_size(m.junction_node, boundaries);
  set_size(m.junction_param, boundaries);
}

// Boundaries hold consecutive node ranges in file order, and a boundary's
// junctions lie in the order of its segments: both are found by bisection,
// so that a stage asking for every element's end stays linear in the nodes
// however many boundaries and segments there are.
int boundary_of_node(const ProblemModel& m, int node) {
  int lo = 0, hi = m.last_boundary;  // the last boundary whose first node is at most node
  // The test for no boundaries comes first, since the range table may then have no entry to read.
  if (hi < 0 || node < m.boundary_node_range[0]) return -1;
  while (lo < hi) {
    // Rounds up so that lo = mid always advances: with lo = 0 and hi = 1, mid is 1, whereas
    // rounding down would give 0 and could loop forever.
    const int mid = lo + (hi - lo + 1) / 2;
    if (boundary_first_node(m, mid) <= node)
      lo = mid;
    else
      hi = mid - 1;
  }
  // A node beyond the last boundary's range, such as an evaluation slot, also ends the search here
  // and is told apart by this test.
  return node <= boundary_last_node(m, lo) ? lo : -1;
}

ElementEnd element_end(const ProblemModel& m, int element) {
  ElementEnd end;
  end.node = element + 1;
  const int b = boundary_of_node(m, element);
  const bool closing = b >= 0 && boundary_is_closed(m, b) && element == boundary_last_element(m, b);
  if (closing) end.node = boundary_first_node(m, b);
  assert(element >= 0 && std::size_t(end.node) < m.node_param.size());
  end.param = m.node_param[end.node];
  if (b < 0) return end;
  // The closing element of a closed contour ends where its segment ends, in
  // that segment's terms: a full circle from -90 degrees ends at 270, not at
  // the first node's -90. The reader keeps that end in the closing
  // segment's junction entry, even for a contour of one segment (which has
  // no junction in use).
  if (closing) {
    const int last_segment = std::size_t(b) < m.segment_count.size() ? m.segment_count[b] - 1 : -1;
    if (last_segment >= 0 && std::size_t(last_segment) < m.junction_param[b].size() &&
        std::size_t(last_segment) < m.junction_element[b].size() && m.junction_element[b][last_segment] == element)
      end.param = m.junction_param[b][std::size_t(last_segment)];
    return end;
  }
  const auto& elements = m.junction_element[b];
  const int last = junction_count(m, b) - 1;
  const auto stop = elements.begin() + (last + 1);
  const auto at = std::lower_bound(elements.begin(), stop, element);
  if (at != stop && *at == element) end.param = m.junction_param[b][std::size_t(at - elements.begin())];
  return end;
}

const char* boundary_kind_name(BoundaryKind kind) {
  switch (kind) {
    case BoundaryKind::known_potential: return "Known_Potential_Conductor_Boundary";
    case BoundaryKind::interface: return "Dielectric_Dielectric_Boundary";
    case BoundaryKind::floating: return "Floating_Potential_Conductor_Boundary";
  }
  // Reached only for a value that is none of the enumerators.
  return "";
}

void set_boundary_range(ProblemModel& m, int b, int first_node, int last_element, int last_node) {
  assert(b >= 0 && 3 * std::size_t(b) + 2 < m.boundary_node_range.size());
  // Allows a boundary without elements, where last_element is first_node - 1. An open contour on
  // nodes 5 to 9 stores 5, 8, 9; a closed one stores 5, 9, 9.
  assert(first_node <= last_element + 1 && last_element <= last_node);
  m.boundary_node_range[3 * std::size_t(b)] = first_node;
  m.boundary_node_range[3 * std::size_t(b) + 1] = last_element;
  m.boundary_node_range[3 * std::size_t(b) + 2] = last_node;
}

int junction_count(const ProblemModel& m, int b) {
  if (b < 0 || std::size_t(b) >= m.junction_element.size() || std::size_t(b) >= m.last_junction.size()) return 0;
  const std::size_t tables = std::min({m.junction_element[b].size(), m.junction_node[b].size(), m.junction_param[b].size()});
  // Limited by the shortest of the three rows, so an index below the count is valid in each. A
  // newly grown last_junction is 0 rather than -1, and it is the empty rows that then make the
  // count 0.
  return std::max(0, std::min(m.last_junction[b] + 1, static_cast<int>(tables)));
}

bool is_junction_node(const ProblemModel& m, int node) {
  // Scans the junctions of every boundary in turn, so the cost of one call grows with their total
  // number.
  for (int b = 0; b <= m.last_boundary; ++b) {
    const int count = junction_count(m, b);
    for (int j = 0; j < count; ++j)
      if (m.junction_node[b][j] == node) return true;
  }
  return false;
}
