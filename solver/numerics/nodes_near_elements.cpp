#include "solver/numerics/nodes_near_elements.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "solver/numerics/near_element_mode.h"
#include "solver/problem/element_geometry.h"

namespace {

// near_element_mode subdivides within a tenth of the element's length of
// its chord, the foot of the perpendicular on the chord; a node it can
// subdivide for lies inside the chord's box widened by this share.
constexpr double reach_share = 0.15;

struct NodeGrid {
  double low[2] = {0.0, 0.0};
  double cell[2] = {1.0, 1.0};
  int cells[2] = {1, 1};
  std::vector<int> start;  // per cell, the first entry of its nodes in `nodes`; one more at the end
  std::vector<int> nodes;  // node indices, cell by cell

  // The cell of a coordinate along an axis, clamped into the grid (the
  // same formula for nodes and box ends, so a node inside a box falls in
  // its cells).
  int index(int axis, double x) const {
    const double t = std::floor((x - low[axis]) / cell[axis]);
    if (!(t > 0.0)) return 0;
    return t >= double(cells[axis] - 1) ? cells[axis] - 1 : int(t);
  }
};

NodeGrid bin_nodes(const ProblemModel& m) {
  NodeGrid g;
  const int count = m.last_node + 1;
  double high[2] = {m.node_r[0], m.node_z[0]};
  g.low[0] = m.node_r[0];
  g.low[1] = m.node_z[0];
  for (int n = 0; n < count; ++n) {
    const double x[2] = {m.node_r[n], m.node_z[n]};
    for (int a = 0; a < 2; ++a) {
      g.low[a] = std::min(g.low[a], x[a]);
      high[a] = std::max(high[a], x[a]);
    }
  }
  // About one node a cell along a contour: a square root of the count a side.
  const int side = std::max(1, int(std::ceil(std::sqrt(double(count)))));
  for (int a = 0; a < 2; ++a) {
    const double extent = high[a] - g.low[a];
    g.cells[a] = extent > 0.0 ? side : 1;
    g.cell[a] = extent > 0.0 ? extent / double(side) : 1.0;
  }
  const std::size_t cells = std::size_t(g.cells[0]) * std::size_t(g.cells[1]);
  g.start.assign(cells + 1, 0);
  std::vector<std::size_t> cell_of(static_cast<std::size_t>(count));
  for (int n = 0; n < count; ++n) {
    cell_of[std::size_t(n)] =
        std::size_t(g.index(0, m.node_r[n])) * std::size_t(g.cells[1]) + std::size_t(g.index(1, m.node_z[n]));
    ++g.start[cell_of[std::size_t(n)] + 1];
  }
  for (std::size_t c = 0; c < cells; ++c) g.start[c + 1] += g.start[c];
  g.nodes.resize(static_cast<std::size_t>(count));
  std::vector<int> fill(g.start.begin(), g.start.end() - 1);
  for (int n = 0; n < count; ++n) g.nodes[std::size_t(fill[cell_of[std::size_t(n)]]++)] = n;
  return g;
}

}  // namespace

std::vector<unsigned char> nodes_near_other_elements(const ProblemModel& m) {
  std::vector<unsigned char> near(static_cast<std::size_t>(m.last_node + 1), 0);
  if (m.last_node < 0) return near;
  const NodeGrid g = bin_nodes(m);
  for (int b = 0; b <= m.last_boundary; ++b) {
    const int first = boundary_first_node(m, b), last_element = boundary_last_element(m, b);
    for (int p = first; p <= last_element; ++p) {
      const int q = (p == last_element && boundary_is_closed(m, b)) ? first : p + 1;
      const double length = element_length(p, m);
      if (!(length > 0.0)) continue;
      const double reach = reach_share * length;
      const int r0 = g.index(0, std::min(m.node_r[p], m.node_r[q]) - reach);
      const int r1 = g.index(0, std::max(m.node_r[p], m.node_r[q]) + reach);
      const int z0 = g.index(1, std::min(m.node_z[p], m.node_z[q]) - reach);
      const int z1 = g.index(1, std::max(m.node_z[p], m.node_z[q]) + reach);
      for (int i = r0; i <= r1; ++i)
        for (int j = z0; j <= z1; ++j) {
          const std::size_t c = std::size_t(i) * std::size_t(g.cells[1]) + std::size_t(j);
          for (int k = g.start[c]; k < g.start[c + 1]; ++k) {
            const int n = g.nodes[std::size_t(k)];
            if (near[std::size_t(n)] || n == p || n == q) continue;
            if (near_element_mode(m, n, p, q, 0, length) != 0) near[std::size_t(n)] = 1;
          }
        }
    }
  }
  return near;
}
