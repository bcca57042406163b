#include "solver/numerics/assemble_system.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <vector>

#include "solver/base/physical_constants.h"
#include "solver/numerics/assemble_conductor_rows.h"
#include "solver/numerics/coefficient_kernels.h"
#include "solver/numerics/element_order.h"
#include "solver/numerics/near_element_mode.h"
#include "solver/problem/geometric_measures.h"
#include "solver/base/worker_threads.h"
#include "solver/base/progress.h"

namespace {

// Nodes below this height (fraction of the problem's size) lie on the ground
// plane, where the potentials of the surface-conduction term are zero anyway.
constexpr double ground_height = 1e-6;
// The two elements meeting at the row's own node are integrated on one
// interval (their singular point is one of their ends).
constexpr int own_element_mode = 2;

// Everything of a dielectric row that does not depend on the element.
struct DielectricRow {
  int j = 0, prev = 0, next = 0;
  bool has_prev = true, has_next = true;
  double cos_n = 0.0, sin_n = 0.0;  // of the normal angle
  Complex lambda{};
  bool surface_terms = true;  // false: the zero rule holds
  Complex yc{}, yp{}, yn{};   // surface-conduction coefficients of j, prev and next
  Complex minus_j_i{};        // (0, -1) I, I = -1 if the boundary runs against its parameter
  Complex plus_j_i{};         // (0, 1) I
  Complex external{};         // external-field share of the right-hand side
};

DielectricRow dielectric_row(const ProblemModel& m, const InterfaceArrays& g, int d, int j, double external_field,
                             double frequency, bool triple) {
  assert(j >= boundary_first_node(m, d) && j <= boundary_last_node(m, d));
  assert(std::size_t(j) < g.normal_angle.size() && std::size_t(m.last_node + 1) <= g.element_half_area.size() &&
         std::size_t(m.last_node + 1) <= g.element_surface_resistance.size());
  DielectricRow row;
  row.j = j;
  const int first = boundary_first_node(m, d);
  const int last = boundary_last_node(m, d);
  const bool closed = boundary_is_closed(m, d);

  double eps1 = static_cast<double>(double(eps0) * double(m.permittivity1[d]));
  double eps2 = static_cast<double>(double(eps0) * double(m.permittivity2[d]));
  double g1 = 0.0, g2 = 0.0;
  if (triple) {
    eps2 = eps1;
  } else {
    g1 = static_cast<double>(1.0 / (2.0 * pi * frequency * double(m.vol_rho1[j])));
    g2 = static_cast<double>(1.0 / (2.0 * pi * frequency * double(m.vol_rho2[j])));
  }
  const Complex y1 = complex_make(eps1, -double(g1));
  const Complex y2 = complex_make(eps2, -double(g2));
  const Complex sum = complex_add(y1, y2);
  row.lambda = complex_scale(complex_div(complex_sub(y1, y2), sum), 2.0);

  row.prev = j - 1;
  row.next = j + 1;
  if (closed && j == first) row.prev = last;
  if (closed && j == last) row.next = first;
  row.has_prev = closed || j != first;
  row.has_next = closed || j != last;

  const double theta = g.normal_angle[j];
  row.cos_n = std::cos(theta);
  row.sin_n = std::sin(theta);

  const Complex direction = complex_make(m.node_param[first + 1] < m.node_param[first] ? -1.0 : 1.0, 0.0);
  row.minus_j_i = complex_mul(complex_make(0.0, -1.0), direction);
  row.plus_j_i = complex_mul(complex_make(0.0, 1.0), direction);

  row.surface_terms = !(double(m.node_z[j]) < ground_height * m.size || triple);
  if (!row.surface_terms) return row;

  // Conductances of the two half elements that meet at j, and the node area.
  const double cp = row.has_prev ? static_cast<double>(2.0 / double(g.element_surface_resistance[row.prev])) : 0.0;
  const double cn = row.has_next ? static_cast<double>(2.0 / double(g.element_surface_resistance[j])) : 0.0;
  const double cc = static_cast<double>(double(cp) + double(cn));
  double area = 0.0;
  if (row.has_prev && row.has_next)
    area = static_cast<double>(double(g.element_half_area[row.prev]) + double(g.element_half_area[j]));
  else if (row.has_next)
    area = g.element_half_area[j];
  else
    area = g.element_half_area[row.prev];

  const Complex y = complex_div(complex_make(1.0, 0.0), complex_scale(sum, 2.0 * pi * frequency * double(area)));
  row.yp = complex_scale(y, cp);
  row.yn = complex_scale(y, cn);
  row.yc = complex_scale(y, cc);

  // The external field's potential -E0 z enters the surface conduction like
  // any other potential; its share goes to the right-hand side.
  row.external = complex_mul(complex_scale(row.yc, -external_field * double(m.node_z[j])), row.plus_j_i);
  if (row.has_prev)
    row.external = complex_add(
        row.external, complex_mul(complex_scale(row.yp, -external_field * double(m.node_z[row.prev])), row.minus_j_i));
  if (row.has_next)
    row.external = complex_add(
        row.external, complex_mul(complex_scale(row.yn, -external_field * double(m.node_z[row.next])), row.minus_j_i));
  return row;
}

// The coefficients of every element (in element order) at the nodes of one
// run of dielectric rows, each node's computed once: at a row's own node the
// field (with the row's integration modes) and, where a surface term needs
// it, the potential from the same evaluation; at a neighbour outside the run
// the potential alone. A node's potentials are the same values in every row
// that reads them, however they were computed.
using CoefficientRow = std::vector<ElementCoefficients>;
struct RunCoefficients {
  std::vector<int> nodes;
  std::vector<CoefficientRow> rows;
  const CoefficientRow& at(int node) const {
    for (std::size_t k = 0; k < nodes.size(); ++k)
      if (nodes[k] == node) return rows[k];
    assert(!"every node asked for was stored");
    return rows.front();  // never reached: every node asked for was stored
  }
};

void assemble_dielectric_row(const DielectricRow& row, std::span<const RowElement> elements,
                             const RunCoefficients& run, SystemMatrix& matrix, std::span<Complex> external_rhs) {
  assert((external_rhs.empty() || std::size_t(row.j) < external_rhs.size()) && (matrix.row_map || row.j < matrix.rows));
  assert(!run.rows.empty() && run.rows.front().size() == elements.size());
  const int j = row.j;
  const CoefficientRow& field = run.at(j);
  const CoefficientRow* own_potential = row.surface_terms ? &field : nullptr;
  const CoefficientRow* prev_potential = row.surface_terms && row.has_prev ? &run.at(row.prev) : nullptr;
  const CoefficientRow* next_potential = row.surface_terms && row.has_next ? &run.at(row.next) : nullptr;
  for (std::size_t k = 0; k < elements.size(); ++k) {
    const int p = elements[k].s, q = elements[k].e;
    const FieldCoefficients& f = field[k].field;
    const double en_p = row.cos_n * f.a_s + row.sin_n * f.b_s;
    const double en_q = row.cos_n * f.a_e + row.sin_n * f.b_e;
    Complex row_p = complex_scale(row.lambda, en_p);
    Complex row_q = complex_scale(row.lambda, en_q);
    if (row.surface_terms) {
      const PotentialCoefficients& c = (*own_potential)[k].potential;
      row_p = complex_add(row_p, complex_mul(complex_scale(row.yc, std::fabs(c.c_s)), row.minus_j_i));
      row_q = complex_add(row_q, complex_mul(complex_scale(row.yc, std::fabs(c.c_e)), row.minus_j_i));
      if (row.has_prev) {
        const PotentialCoefficients& cp = (*prev_potential)[k].potential;
        row_p = complex_add(row_p, complex_mul(complex_scale(row.yp, std::fabs(cp.c_s)), row.plus_j_i));
        row_q = complex_add(row_q, complex_mul(complex_scale(row.yp, std::fabs(cp.c_e)), row.plus_j_i));
      }
      if (row.has_next) {
        const PotentialCoefficients& cn = (*next_potential)[k].potential;
        row_p = complex_add(row_p, complex_mul(complex_scale(row.yn, std::fabs(cn.c_s)), row.plus_j_i));
        row_q = complex_add(row_q, complex_mul(complex_scale(row.yn, std::fabs(cn.c_e)), row.plus_j_i));
      }
    }
    matrix.add(j, p, row_p);
    matrix.add(j, q, row_q);
  }
  if (!external_rhs.empty()) external_rhs[j] = row.surface_terms ? row.external : Complex{};
}

// Rows first..last of dielectric boundary d, summed over `plain` (every
// element, or those of a block); triple: per node, whether it is a triple
// point (empty: found here).
void assemble_dielectric_rows(const ProblemModel& m, const InterfaceArrays& g, int d, int first, int last,
                              double external_field, double frequency, const ConstantTables& tables,
                              std::span<const RowElement> plain, std::span<const unsigned char> triple,
                              SystemMatrix& matrix, std::span<Complex> external_rhs) {
  assert(boundary_first_node(m, d) <= first && first <= last && last <= boundary_last_node(m, d));
  assert(external_rhs.empty() || std::size_t(last) < external_rhs.size());
  std::vector<DielectricRow> rows;
  std::vector<int> potential_nodes;
  const auto need = [&](int node) {
    for (const int n : potential_nodes)
      if (n == node) return;
    potential_nodes.push_back(node);
  };
  for (int j = first; j <= last; ++j) {
    rows.push_back(dielectric_row(m, g, d, j, external_field, frequency,
                                  triple.empty() ? is_triple_point(m, j) : triple[std::size_t(j)] != 0));
    const DielectricRow& row = rows.back();
    if (!row.surface_terms) continue;
    if (row.has_prev) need(row.prev);
    need(j);
    if (row.has_next) need(row.next);
  }
  const auto needs_potential = [&](int node) {
    for (const int n : potential_nodes)
      if (n == node) return true;
    return false;
  };
  std::vector<RowElement> elements(plain.begin(), plain.end());
  std::vector<double> lengths(plain.size());
  for (std::size_t k = 0; k < plain.size(); ++k) lengths[k] = element_length(plain[k].s, m);
  RunCoefficients run;
  for (int j = first; j <= last; ++j) {
    for (std::size_t k = 0; k < elements.size(); ++k) {
      RowElement& el = elements[k];
      el.mode = (el.s == j || el.s == j - 1) ? own_element_mode : near_element_mode(m, j, el.s, el.e, 0, lengths[k]);
    }
    run.nodes.push_back(j);
    run.rows.emplace_back(elements.size());
    element_row(m, m.node_r[j], m.node_z[j], elements, tables,
                needs_potential(j) ? KernelSet::both : KernelSet::field, run.rows.back());
  }
  for (const int node : potential_nodes) {
    if (node >= first && node <= last) continue;
    run.nodes.push_back(node);
    run.rows.emplace_back(plain.size());
    element_row(m, m.node_r[node], m.node_z[node], plain, tables, KernelSet::potential, run.rows.back());
  }
  for (const DielectricRow& row : rows) assemble_dielectric_row(row, plain, run, matrix, external_rhs);
}

}  // namespace

bool is_triple_point(const ProblemModel& m, int j) {
  assert(j >= 0 && j <= m.last_node);
  // A dielectric node within this of a conductor node sits on it.
  const double reach = same_place_reach(j, m);
  // A free end of an interface is at a conductor node within the larger of
  // the two nodes' reaches, as the contour check and the map of regions
  // join them.
  const int d = boundary_of_node(m, j);
  const bool free_end = !boundary_is_closed(m, d) && (j == boundary_first_node(m, d) || j == boundary_last_node(m, d));
  for (int b = 0; b <= m.last_boundary; ++b) {
    if (m.boundary_type[b] == BoundaryKind::interface) continue;
    for (int k = boundary_first_node(m, b); k <= boundary_last_node(m, b); ++k) {
      const double dr = double(m.node_r[j]) - double(m.node_r[k]);
      const double dz = double(m.node_z[j]) - double(m.node_z[k]);
      if (dr * dr + dz * dz <= reach * reach || (free_end && same_place(j, k, m))) return true;
    }
  }
  return false;
}

std::vector<AssemblyItem> assembly_items(const ProblemModel& m) {
  std::vector<AssemblyItem> items;
  for (int d = 0; d <= m.last_boundary; ++d) {
    const int first = boundary_first_node(m, d), last = boundary_last_node(m, d);
    if (m.boundary_type[d] != BoundaryKind::interface) {
      for (int j = first; j <= last; ++j) items.push_back({d, j, j});
      continue;
    }
    for (int j = first; j <= last; j += dielectric_run) items.push_back({d, j, std::min(j + dielectric_run - 1, last)});
  }
  return items;
}

void assemble_system(const ProblemModel& m, const InterfaceArrays& interfaces, double external_field,
                     double frequency, const ConstantTables& tables, SystemMatrix& matrix,
                     std::span<Complex> external_rhs, int threads) {
  [[maybe_unused]] const std::size_t nodes = std::size_t(m.last_node + 1);
  assert(nodes <= interfaces.normal_angle.size() && nodes <= interfaces.element_half_area.size() &&
         nodes <= interfaces.element_surface_resistance.size() && nodes <= external_rhs.size());
  assert(m.last_node < matrix.rows && m.last_node < matrix.stride);
  const std::vector<RowElement> plain = row_elements(m);
  assemble_rows(m, tables, matrix, threads, [&](int boundary, int first, int last) {
    assemble_dielectric_rows(m, interfaces, boundary, first, last, external_field, frequency, tables, plain, {},
                             matrix, external_rhs);
  });
}

std::vector<unsigned char> triple_points(const ProblemModel& m) {
  std::vector<unsigned char> triple(std::size_t(m.last_node + 1), 0);
  for (int b = 0; b <= m.last_boundary; ++b) {
    if (m.boundary_type[b] != BoundaryKind::interface) continue;
    for (int j = boundary_first_node(m, b); j <= boundary_last_node(m, b); ++j) triple[std::size_t(j)] = is_triple_point(m, j);
  }
  return triple;
}

void external_field_right_hand_sides(const ProblemModel& m, const InterfaceArrays& interfaces, double external_field,
                                     double frequency, std::span<const unsigned char> triple,
                                     std::span<Complex> external_rhs) {
  assert(triple.size() == std::size_t(m.last_node + 1) && external_rhs.size() > std::size_t(m.last_node));
  for (int d = 0; d <= m.last_boundary; ++d) {
    if (m.boundary_type[d] != BoundaryKind::interface) continue;
    for (int j = boundary_first_node(m, d); j <= boundary_last_node(m, d); ++j) {
      const DielectricRow row = dielectric_row(m, interfaces, d, j, external_field, frequency, triple[std::size_t(j)] != 0);
      external_rhs[std::size_t(j)] = row.surface_terms ? row.external : Complex{};
    }
  }
}

void assemble_system_rows(const ProblemModel& m, const InterfaceArrays& interfaces, double external_field,
                          double frequency, const ConstantTables& tables, std::span<const int> rows,
                          std::span<const RowElement> elements, std::span<const unsigned char> triple,
                          SystemMatrix& target) {
  assert(triple.size() == std::size_t(m.last_node + 1));
  for (const int j : rows) {
    const int d = boundary_of_node(m, j);
    assert(d >= 0);
    if (m.boundary_type[d] == BoundaryKind::interface)
      assemble_dielectric_rows(m, interfaces, d, j, j, external_field, frequency, tables, elements, triple, target, {});
    else
      assemble_conductor_row_of_elements(m, d, j, elements, tables, target);
  }
}
