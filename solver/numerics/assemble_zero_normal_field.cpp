#include "solver/numerics/assemble_zero_normal_field.h"

#include <cassert>
#include <cmath>
#include <vector>

#include "solver/numerics/assemble_conductor_rows.h"
#include "solver/numerics/coefficient_kernels.h"
#include "solver/numerics/element_order.h"
#include "solver/numerics/near_element_mode.h"
#include "solver/base/worker_threads.h"
#include "solver/base/progress.h"

namespace {

// The two elements meeting at the row's own node are integrated on one interval.
constexpr int own_element_mode = 2;

// Row j summed over `plain` (every element, or those of a block): each
// element adds to its two columns in element order, so a column whose two
// elements are listed receives what the whole row gives it.
void assemble_zero_field_row(const ProblemModel& m, const InterfaceArrays& g, int j, bool triple,
                             std::span<const RowElement> plain, const ConstantTables& tables, SystemMatrix& matrix) {
  assert(j >= 0 && j <= m.last_node && std::size_t(j) < g.normal_angle.size() &&
         (matrix.row_map || (j < matrix.rows && m.last_node < matrix.stride)));
  // A triple point carries no condition of its own beyond the diagonal.
  const double theta = g.normal_angle[j];
  const double cos_n = std::cos(theta), sin_n = std::sin(theta);
  const double rj = m.node_r[j], zj = m.node_z[j];
  std::vector<RowElement> elements(plain.begin(), plain.end());
  for (RowElement& el : elements)
    el.mode = (el.s == j || el.s == j - 1) ? own_element_mode : near_element_mode(m, j, el.s, el.e, 0);
  std::vector<ElementCoefficients> field(elements.size());
  element_row(m, rj, zj, elements, tables, KernelSet::field, field);
  for (std::size_t k = 0; k < elements.size(); ++k) {
    const int p = elements[k].s, q = elements[k].e;
    const FieldCoefficients& f = field[k].field;
    const double v_p = triple ? 0.0 : static_cast<double>(2.0 * (cos_n * f.a_s + sin_n * f.b_s));
    const double v_q = triple ? 0.0 : static_cast<double>(2.0 * (cos_n * f.a_e + sin_n * f.b_e));
    matrix.add(j, p, complex_make(v_p, 0.0));
    matrix.add(j, q, complex_make(v_q, 0.0));
  }
}

}  // namespace

void assemble_zero_normal_field(const ProblemModel& m, const InterfaceArrays& interfaces, double /*external_field*/,
                                double /*frequency*/, const ConstantTables& tables, SystemMatrix& matrix,
                                std::span<Complex> /*external_rhs*/, int threads) {
  const std::vector<RowElement> plain = row_elements(m);
  assemble_rows(m, tables, matrix, threads, [&](int /*boundary*/, int first, int last) {
    for (int node = first; node <= last; ++node)
      assemble_zero_field_row(m, interfaces, node, is_triple_point(m, node), plain, tables, matrix);
  });
}

void assemble_zero_normal_field_rows(const ProblemModel& m, const InterfaceArrays& interfaces,
                                     const ConstantTables& tables, std::span<const int> rows,
                                     std::span<const RowElement> elements, std::span<const unsigned char> triple,
                                     SystemMatrix& target) {
  assert(triple.size() == std::size_t(m.last_node + 1));
  for (const int j : rows) {
    const int d = boundary_of_node(m, j);
    assert(d >= 0);
    if (m.boundary_type[d] == BoundaryKind::interface)
      assemble_zero_field_row(m, interfaces, j, triple[std::size_t(j)] != 0, elements, tables, target);
    else
      assemble_conductor_row_of_elements(m, d, j, elements, tables, target);
  }
}
