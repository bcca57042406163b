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
// The assembly only adds to columns 0 to last_node of rows 0 to last_node
// (the matrix must be zero-filled first); the right-hand side is the
// set-up's, except for the external-field share of the surface conduction.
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

// model: also vol_rho1, vol_rho2 per node (Ohm.m), permittivities per
// boundary. external_field: V/m along +z; frequency: Hz (non-zero).
// Writes matrix (adds) and external_rhs (per node of a dielectric boundary,
// V/m: written, not added; other entries untouched). The rows are built on
// `threads` threads (0: every core); each row is one thread's alone, so the
// result does not depend on the count. The kernel geometry must be prepared
// (prepare_kernel_geometry) before the call.
void assemble_system(const ProblemModel& model, const InterfaceArrays& interfaces, double external_field,
                     double frequency, const ConstantTables& tables, SystemMatrix& matrix,
                     std::span<Complex> external_rhs, int threads = 0);

// The rows of the system in work items, in boundary order: a conductor
// node's row alone, or a run of up to `dielectric_run` consecutive nodes of
// one dielectric boundary (consecutive rows share the potentials of their
// neighbouring nodes, so a run computes each of them once).
struct AssemblyItem {
  int boundary = 0;
  int first = 0;  // first node of the item
  int last = 0;   // last node of the item
};
inline constexpr int dielectric_run = 16;
std::vector<AssemblyItem> assembly_items(const ProblemModel& model);

// Builds every row on `threads` threads (0: every core): a run of dielectric
// rows by dielectric_rows(boundary, first, last), every other row as a
// conductor row. An item writes its own matrix rows (and external_rhs
// entries) only, so the result does not depend on the count. Items are
// handed out one by one.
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
    if (model.boundary_type[item.boundary] == BoundaryKind::interface)
      dielectric_rows(item.boundary, item.first, item.last);
    else
      assemble_conductor_row(model, item.boundary, item.first, tables, matrix);
    advance_progress(progress);
  }
  finish_progress(progress);
}


// True if dielectric node j coincides (squared distance 1e-7 m^2 or less)
// with a node of a conductor boundary: a triple point, whose row carries no
// material data.
bool is_triple_point(const ProblemModel& model, int j);
