/*
 * Adds the matrix rows of conductor nodes, one equation per node, choosing the equation by the
 * boundary's kind. A known-potential conductor gets the potential at each node; a floating one
 * gets differences between successive nodes and, in its last row, its total charge. The potential
 * rows take their coefficients from element_row over a list of elements, while the charge row
 * integrates over the conductor's own elements and needs no such list.
 */
#include "solver/numerics/assemble_conductor_rows.h"

#include <cassert>
#include <cmath>
#include <vector>

#include "solver/base/physical_constants.h"
#include "solver/base/unfilled_allocator.h"
#include "solver/numerics/coefficient_kernels.h"
#include "solver/numerics/element_order.h"
#include "solver/problem/element_geometry.h"

namespace {

void known_potential_row(const ProblemModel& m, int j, std::span<const RowElement> elements,
                         const ConstantTables& tables, SystemMatrix& matrix) {
  // Unfilled: the row writes every element's record.
  std::vector<ElementCoefficients, UnfilledAllocator<ElementCoefficients>> c(elements.size());
  element_row(m, m.node_r[j], m.node_z[j], elements, tables, KernelSet::potential, c);
  for (std::size_t k = 0; k < elements.size(); ++k) {
    const int p = elements[k].s, q = elements[k].e;
    // Added, not assigned: a node shared by two elements collects a share from each.
    matrix.add_real(j, p, c[k].potential.c_s);
    matrix.add_real(j, q, c[k].potential.c_e);
  }
}

void potential_difference_row(const ProblemModel& m, int j, std::span<const RowElement> elements,
                              const ConstantTables& tables, SystemMatrix& matrix) {
  // The next node is the row's partner on the same conductor.
  assert(j >= 0 && j + 1 <= m.last_node);
  std::vector<ElementCoefficients, UnfilledAllocator<ElementCoefficients>> c(elements.size()), cn(elements.size());
  // Both evaluations run over the same element list, so entry k of c and of cn belongs to the same
  // element and the two can be subtracted directly.
  element_row(m, m.node_r[j], m.node_z[j], elements, tables, KernelSet::potential, c);
  element_row(m, m.node_r[j + 1], m.node_z[j + 1], elements, tables, KernelSet::potential, cn);
  for (std::size_t k = 0; k < elements.size(); ++k) {
    const int p = elements[k].s, q = elements[k].e;
    matrix.add_real(j, p, double(cn[k].potential.c_s) - double(c[k].potential.c_s));
    matrix.add_real(j, q, double(cn[k].potential.c_e) - double(c[k].potential.c_e));
  }
}

}  // namespace

void assemble_known_potential_row(const ProblemModel& m, int j, const ConstantTables& tables, SystemMatrix& matrix) {
  assert(j >= 0 && j <= m.last_node && j < matrix.rows && m.last_node < matrix.stride);
  known_potential_row(m, j, row_elements(m), tables, matrix);
}

void assemble_potential_difference_row(const ProblemModel& m, int j, const ConstantTables& tables,
                                       SystemMatrix& matrix) {
  // The bounds do not tell whether node j + 1 is on the same conductor; a direct caller must see
  // to that, as the dispatch below does by treating the last node separately.
  assert(j >= 0 && j + 1 <= m.last_node && j < matrix.rows && m.last_node < matrix.stride);
  potential_difference_row(m, j, row_elements(m), tables, matrix);
}

void assemble_charge_neutrality_row(const ProblemModel& m, int d, int j, const ConstantTables& tables,
                                    SystemMatrix& matrix) {
  // A block of the system (maps) names rows and columns of the whole one.
  assert(d >= 0 && d <= m.last_boundary && j >= 0 &&
         (matrix.row_map || (j < matrix.rows && m.last_node < matrix.stride)));
  const bool axisymmetric = m.geometry == Geometry::axisymmetric;
  for_each_element_of(m, d, [&](int p, int q) {
    const ElementShape shape = element_shape(m, p);
    const double t0 = shape.t0, t1 = shape.t1;
    const double rp = m.node_r[p], rq = m.node_r[q];
    const double dr = rq - rp, dz = double(m.node_z[q]) - double(m.node_z[p]);
    const double chord = std::sqrt(dr * dr + dz * dz);
    double start = 0.0, end = 0.0;
    for (int i = 0; i < gauss_point_count; ++i) {
      // Maps the rule from [-1, 1] to [0, 1], hence the halved weights: abscissa 0 becomes s =
      // 0.5, the middle of the element.
      const double s = 0.5 * double(tables.gauss_abscissas[i]) + 0.5;
      const double w = 0.5 * double(tables.gauss_weights[i]);
      double r = 0.0, length_factor = 0.0;
      switch (shape.kind) {
        case ElementKind::straight:
          // Along the chord: the nodes may have been moved onto the axis.
          r = rp + dr * s;
          length_factor = chord;
          break;
        case ElementKind::arc: {
          const double u = t0 + (t1 - t0) * s;
          r = shape_point(shape, u).r;
          // The range may run downwards, so the length takes its absolute value while u keeps the
          // direction: with t0 = 2 and t1 = 1, s = 0.25 gives u = 1.75, still nearer the start
          // node.
          length_factor = std::fabs(t1 - t0) * shape_speed(shape, u);
          break;
        }
      }
      const double ring = axisymmetric ? 2.0 * pi * r : 1.0;
      // The shape functions 1 - s and s split each element's area between its nodes. A straight
      // axisymmetric element from r = 0 to r = 1 at constant z gives pi/3 to the start and 2 pi/3
      // to the end, together the disc's area pi.
      start += w * (1.0 - s) * ring * length_factor;
      end += w * s * ring * length_factor;
    }
    matrix.add_real(j, p, start);
    matrix.add_real(j, q, end);
  });
}

void assemble_conductor_row(const ProblemModel& m, int d, int j, const ConstantTables& tables,
                            SystemMatrix& matrix) {
  assemble_conductor_row_of_elements(m, d, j, row_elements(m), tables, matrix);
}

void assemble_conductor_row_of_elements(const ProblemModel& m, int d, int j, std::span<const RowElement> elements,
                                        const ConstantTables& tables, SystemMatrix& matrix) {
  assert(d >= 0 && d <= m.last_boundary);
  const int last = boundary_last_node(m, d);
  assert(j >= boundary_first_node(m, d) && j <= last);
  // On a floating conductor with nodes 10 to 14, rows 10 to 13 hold differences and row 14 the
  // charge: five equations for five densities, without the unknown potential appearing. An
  // interface matches no branch, so its row stays untouched.
  if (m.boundary_type[d] == BoundaryKind::known_potential)
    known_potential_row(m, j, elements, tables, matrix);
  else if (m.boundary_type[d] == BoundaryKind::floating && j != last)
    potential_difference_row(m, j, elements, tables, matrix);
  else if (m.boundary_type[d] == BoundaryKind::floating)
    assemble_charge_neutrality_row(m, d, j, tables, matrix);
}

void assemble_conductor_rows(const ProblemModel& m, int d, const ConstantTables& tables, SystemMatrix& matrix) {
  assert(d >= 0 && d <= m.last_boundary);
  const int first = boundary_first_node(m, d);
  const int last = boundary_last_node(m, d);
  for (int j = first; j <= last; ++j) assemble_conductor_row(m, d, j, tables, matrix);
}
