// Assembly of the dense system whose unknowns are the surface charge
// densities over eps0 at the nodes (column n and row n belong to node n).
//
// Row of a node, by the type of its boundary:
//  - known-potential conductor: potential at the node due to all charges;
//  - floating conductor: potential at the next node minus potential at the
//    node; at its last node the total charge of the conductor;
//  - dielectric interface: continuity of the normal total current density
//    (conduction and displacement) with conduction along the interface
//    through its surface resistance: lambda times the normal field at the
//    node plus the surface-conduction term (the density itself, the
//    diagonal 1, is added by the set-up).
// The assembly zeroes rows 0 to last_node (every entry of them, on the
// thread that builds the row, so that an unfilled matrix is first touched
// in parallel) and adds to their columns 0 to last_node; the right-hand
// side is the set-up's, except for the external-field share of the surface
// conduction.
#pragma once

#include <span>
#include <vector>

#include "solver/numerics/assemble_conductor_rows.h"
#include "solver/base/complex.h"
#include "solver/numerics/constant_tables.h"
#include "solver/numerics/system_matrix.h"
#include "solver/base/worker_threads.h"
#include "solver/problem/problem_model.h"
#include "solver/base/progress.h"

// What the boundary geometry stage derived from the contours.
struct InterfaceArrays {
  std::span<const double> normal_angle;                // per node, rad in [0, 2 pi), into dielectric 1
  std::span<const double> element_half_area;           // per element, m^2 (planar: m per unit depth)
  std::span<const double> element_surface_resistance;  // per element, Ohm
};

// Every row of the system, conductor rows and dielectric rows (the latter
// in runs of consecutive nodes, see assembly_items). The rows are built on
// `threads` threads (0: every core); each row is one thread's alone, so the
// result does not depend on the count. The kernel geometry must be prepared
// (prepare_kernel_geometry) before the call.
//
// Inputs:
//   model           the problem: contours, permittivities per boundary
//                   (relative), vol_rho1 and vol_rho2 per node (Ohm.m)
//   interfaces      normal_angle per node, element_half_area and
//                   element_surface_resistance per element (each at least
//                   last_node + 1 entries)
//   external_field  V/m along +z
//   frequency       Hz, non-zero (a d.c. problem passes its stored smallest
//                   frequency)
//   tables          Gauss rules (and element rules, if stored)
//   threads         0 for every core
// Outputs:
//   matrix       rows 0..last_node zeroed, then added to in columns
//                0..last_node (dielectric rows complex, conductor rows
//                real); the matrix may be unfilled before the call
//   external_rhs per node of a dielectric boundary, V/m: the external
//                field's share of the surface conduction, written (not
//                added); 0 at a triple point or on the ground plane. Other
//                entries untouched. At least last_node + 1 entries.
void assemble_system(const ProblemModel& model, const InterfaceArrays& interfaces, double external_field,
                     double frequency, const ConstantTables& tables, SystemMatrix& matrix,
                     std::span<Complex> external_rhs, int threads = 0);

// Per node, whether it is a dielectric node on a conductor node (a triple
// point, is_triple_point); 0 for every conductor node.
//
// Inputs:
//   model  the problem
// Returns last_node + 1 flags.
std::vector<unsigned char> triple_points(const ProblemModel& model);

// The external field's share of the surface conduction of every interface
// row, as assemble_system writes it.
//
// Inputs:
//   model, interfaces, external_field, frequency  as assemble_system
//   triple  triple_points(model)
// Outputs:
//   external_rhs  per interface node, V/m (others untouched)
void external_field_right_hand_sides(const ProblemModel& model, const InterfaceArrays& interfaces,
                                     double external_field, double frequency, std::span<const unsigned char> triple,
                                     std::span<Complex> external_rhs);

// A block of the system: the rows `rows` summed over the listed elements
// only, so that the columns those elements touch receive exactly the
// values the whole assembly gives them (the same additions in the same
// order) and the other columns what the omitted elements would have added
// to them left out. The target's maps pick out the block's rows and
// columns. Neither the diagonal 1 of the interface rows nor any right-hand
// side is added.
//
// Inputs:
//   model, interfaces, external_field, frequency, tables  as assemble_system
//   rows      node indices, 0..last_node
//   elements  a subset of row_elements(model), in its order
//   triple    triple_points(model)
// Outputs:
//   target    adds to the mapped entries of the rows, as assemble_system
void assemble_system_rows(const ProblemModel& model, const InterfaceArrays& interfaces, double external_field,
                          double frequency, const ConstantTables& tables, std::span<const int> rows,
                          std::span<const RowElement> elements, std::span<const unsigned char> triple,
                          SystemMatrix& target);

// The rows of the system in work items, in boundary order: a conductor
// node's row alone, or a run of up to `dielectric_run` consecutive nodes of
// one dielectric boundary (consecutive rows share the potentials of their
// neighbouring nodes, so a run computes each of them once).
//
// Inputs:
//   model  the problem (boundary kinds and node ranges)
// Returns one item per conductor node and per run of an interface; together
//   they cover nodes 0..last_node once each, first <= last within one
//   boundary.
struct AssemblyItem {
  int boundary = 0;
  int first = 0;  // first node of the item
  int last = 0;   // last node of the item
};
inline constexpr int dielectric_run = 16;
std::vector<AssemblyItem> assembly_items(const ProblemModel& model);

// Builds every row on `threads` threads (0: every core): each item's rows
// zeroed (all stride entries), then a run of dielectric rows by
// dielectric_rows(boundary, first, last), every other row as a conductor
// row. An item writes its own matrix rows (and external_rhs entries) only,
// so the result does not depend on the count. Items are
// handed out one by one; their progress is shown on standard error when
// that is a terminal.
//
// Inputs:
//   model, tables    as assemble_system
//   threads          0 for every core
//   dielectric_rows  called as (boundary, first node, last node) for each run
//                    of an interface, node indices 0-based
// Outputs:
//   matrix  rows 0..last_node zeroed first (the matrix may be unfilled); the
//           conductor rows' real parts added; the dielectric rows whatever
//           dielectric_rows adds
template <class DielectricRows>
void assemble_rows(const ProblemModel& model, const ConstantTables& tables, SystemMatrix& matrix,
                   [[maybe_unused]] int threads, DielectricRows&& dielectric_rows) {
  const std::vector<AssemblyItem> items = assembly_items(model);
  const long count = static_cast<long>(items.size());
  Progress progress;
  start_progress(progress, "Assembling the system", count);
#pragma omp parallel for schedule(dynamic, 1) num_threads(worker_threads(threads))
  for (long k = 0; k < count; ++k) {
    const AssemblyItem item = items[static_cast<std::size_t>(k)];
    zero_rows(matrix, item.first, item.last);
    if (model.boundary_type[item.boundary] == BoundaryKind::interface)
      dielectric_rows(item.boundary, item.first, item.last);
    else
      assemble_conductor_row(model, item.boundary, item.first, tables, matrix);
    advance_progress(progress);
  }
  finish_progress(progress);
}


// Whether dielectric node j coincides with a node of a conductor boundary:
// within same_place_reach (same_place_fraction of the shortest element at
// j), so the test does not depend on the unit of length. Such a triple point
// carries no material data in its row.
//
// Inputs:
//   model  the problem; node coordinates in m
//   j      node index, 0..last_node
// Returns true at a triple point.
bool is_triple_point(const ProblemModel& model, int j);
