#include "solver/run/check_solution.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "solver/base/physical_constants.h"
#include "solver/base/worker_threads.h"
#include "solver/evaluation/field_at_point.h"
#include "solver/evaluation/find_near_elements.h"
#include "solver/evaluation/phasor_helpers.h"
#include "solver/numerics/assemble_system.h"
#include "solver/numerics/nodes_near_elements.h"
#include "solver/problem/element_geometry.h"
#include "solver/problem/geometric_measures.h"
#include "solver/run/conductor_medium_side.h"
#include "solver/run/element_charge.h"
#include "solver/run/row_failure_messages.h"
#include "solver/base/run_error.h"

namespace {

// The permittivity of free space as the system uses it (F/m).
// Surface resistivity (Ohm) of an insulating surface, the reader's default:
// its conduction term is below 1e-14 of the row's others.
constexpr double insulating_surface = 1e25;



// Conductor node k shares its place with an interface end (a triple point):
// the evaluation gives both the potential of the interface node.
bool conductor_at_triple_point(const ProblemModel& m, int k) {
  for (int d = 0; d <= m.last_boundary; ++d) {
    if (m.boundary_type[d] != BoundaryKind::interface) continue;
    for (const int end : {boundary_first_node(m, d), boundary_last_node(m, d)}) {
      if (!is_triple_point(m, end)) continue;
      // The two nodes have different numbers although they share a place, so they are matched by
      // distance within a tolerance, not by index.
      if (std::hypot(m.node_r[end] - m.node_r[k], m.node_z[end] - m.node_z[k]) <= same_place_reach(end, m))
        return true;
    }
  }
  return false;
}

// The row of interface node n carries surface conduction: a surface
// resistivity below that of an insulator on an element at the node (only
// the capacitive-resistive field reads them).
bool surface_conduction(const ProblemModel& m, int b, int n) {
  const int first = boundary_first_node(m, b), last = boundary_last_node(m, b);
  const bool closed = boundary_is_closed(m, b);
  // The element before the first node exists only on a closed boundary, where it is the last one;
  // -1 marks a missing neighbour, which the loop below skips before it indexes sur_rho.
  const int before = n > first ? n - 1 : (closed ? boundary_last_element(m, b) : -1);
  const int after = (n < last || closed) ? n : -1;
  for (const int e : {before, after})
    if (e >= 0 && m.sur_rho[e] < insulating_surface) return true;
  return false;
}

// Conduction enters as the imaginary part, the conductivity divided by j omega, so both parts are
// in F/m. At 50 Hz and 1e12 Ohm m it is about -3.2e-15, against roughly 8.9e-12 for the real part
// at relative permittivity 1.
Complex admittivity(double relative_permittivity, double frequency, double resistivity) {
  return complex_make(eps0 * relative_permittivity, -1.0 / (2.0 * pi * frequency * resistivity));
}

// A zero scale, as with all potentials and the external field at zero, gives 0 instead of a
// division by zero.
double relative(double residual, double scale) { return scale > 0.0 ? residual / scale : 0.0; }

// Six significant digits keep small residuals readable; std::to_string would print 1e-9 as
// 0.000000.
std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

// Keeps the largest residual and where it is (the first place offered
// stands until a larger one comes).
void offer(double value, int where, double& residual, int& at) {
  if (value > residual || at < 0) {
    residual = std::max(residual, value);
    at = where;
  }
}

// Where a conductor's contour ends or turns (a segment junction, a triple
// point, the edge of a sheet, the foot of a contour on the ground plane) the
// charge density is singular, and the linear elements next to it resolve it
// coarsely: the node beside it meets Gauss's law to a few hundredths of the
// highest stress where the nodes further on meet it to a thousandth
// (measured on a square conductor and on the rod electrode's junctions).
// A junction where the contour turns: a smooth one (the two elements share
// their tangent) is evaluated as any node of a smooth contour and meets the
// law as well.
bool is_corner(const ProblemModel& m, int n) { return is_junction_node(m, n) && !junction_is_smooth(m, n); }

bool beside_corner(const ProblemModel& m, int b, int n) {
  const int first = boundary_first_node(m, b), last = boundary_last_node(m, b);
  const bool closed = boundary_is_closed(m, b);
  const int before = n > first ? n - 1 : (closed ? last : -1);
  const int after = n < last ? n + 1 : (closed ? first : -1);
  for (const int k : {before, after}) {
    if (k < 0) continue;
    if (is_corner(m, k) || conductor_at_triple_point(m, k)) return true;
    if (!closed && (k == first || k == last)) return true;
  }
  return false;
}

// Just off a sheet the field is taken at this fraction of the shorter
// element at the node: near enough that the field's own variation moves the
// jump by a few thousandths of the largest charge density (measured: 4e-3
// to 6e-3 on the strip and the disc electrodes of the examples, falling in
// proportion to the distance), far enough that the finest integration of
// the elements close by resolves it (sub-intervals of about its size; at a
// fifth of it the jump was missed by 4e-2).
constexpr double sheet_offset_fraction = 5e-3;

// The normal field just off both sides of sheet node n, from the sums of
// free points (the node's own results form both sides from one sum and
// +-q/2, so they meet the jump by construction): side 1 minus side 2, V/m.
Complex sheet_field_jump(const RunState& run, int n, LocateTable& scratch) {
  const ProblemModel& m = run.model;
  // The elements on either side of n (a closed sheet, the outer cylinder
  // of a coaxial arrangement, closes at its first node).
  const int b = boundary_of_node(m, n);
  const int before = n > boundary_first_node(m, b) ? n - 1 : boundary_last_element(m, b);
  const int after = n <= boundary_last_element(m, b) ? n : n - 1;
  const double distance = sheet_offset_fraction * std::min(element_length(before, m), element_length(after, m));
  const double theta = run.normal_angle[n];
  Complex en[2];
  for (int side = 0; side < 2; ++side) {
    const PlanePoint p = offset_point(m.node_r[n], m.node_z[n], distance, side == 0 ? theta : theta + pi);
    const NearElements near = find_near_elements(m, p.x, p.y, scratch);
    const PointField f = free_point_field(m, p.x, p.y, run.charge_density, run.tables, near, scratch);
    en[side] = complex_add(complex_scale(f.er1, std::cos(theta)), complex_scale(f.ez1, std::sin(theta)));
  }
  return complex_sub(en[0], en[1]);
}

// Gauss's law at the smooth nodes of the conductors. On a body the normal
// field on the medium side equals the total charge density over eps0, so
// the field on the metal side, En1 - q where side 1 is the medium,
// vanishes; on an open sheet, with the medium on both sides, the normal
// field jumps by q across it. The conductor rows state potentials only;
// this is the law they imply, met to the accuracy of the discretization.
void check_gauss_law(const RunState& run, std::span<const unsigned char> near_other, SolutionCheck& c) {
  const ProblemModel& m = run.model;
  struct Checked {
    int node = 0;
    bool sheet = false;
    double miss = 0.0;  // V/m
  };
  std::vector<Checked> checked;
  for (int b = 0; b <= m.last_boundary; ++b) {
    if (!is_conductor(m.boundary_type[b])) continue;
    const int first = boundary_first_node(m, b), last = boundary_last_node(m, b);
    const ConductorSides sides = conductor_sides(m, b);
    const bool open = !boundary_is_closed(m, b);
    for (int n = first; n <= last; ++n) {
      if (conductor_at_triple_point(m, n)) {
        ++c.gauss_triple_points_left_out;
      } else if (is_corner(m, n) || (open && (n == first || n == last))) {
        ++c.gauss_corners_left_out;
      } else if (beside_corner(m, b, n)) {
        ++c.gauss_beside_corners_left_out;
      } else if (sides != ConductorSides::medium_on_side1 && sides != ConductorSides::sheet) {
        ++c.gauss_sides_left_out;
      } else if (near_other[std::size_t(n)]) {
        ++c.gauss_near_elements_left_out;
      } else {
        checked.push_back({n, sides == ConductorSides::sheet, 0.0});
      }
    }
  }

  // A sheet node costs two free points: the nodes are shared over threads
  // like the node evaluation, each on its own, and the largest is then
  // picked in node order, so the thread count changes nothing.
  const long count = static_cast<long>(checked.size());
#pragma omp parallel num_threads(worker_threads(run.thread_count)) if (count > 1)
  {
    LocateTable scratch = make_locate_table();
#pragma omp for schedule(dynamic, 4)
    for (long k = 0; k < count; ++k) {
      Checked& e = checked[static_cast<std::size_t>(k)];
      const Complex field = e.sheet ? sheet_field_jump(run, e.node, scratch) : run.node_en1[e.node];
      e.miss = complex_abs(complex_sub(field, run.charge_density[e.node]));
    }
  }
  for (const Checked& e : checked) c.gauss_scale = std::max(c.gauss_scale, complex_abs(run.charge_density[e.node]));
  for (const Checked& e : checked) {
    const int before = c.gauss_node;
    offer(relative(e.miss, c.gauss_scale), e.node, c.gauss_residual, c.gauss_node);
    if (c.gauss_node != before) c.gauss_on_sheet = e.sheet;
  }
}

}  // namespace

SolutionCheck check_solution(const RunState& run) {
  const ProblemModel& m = run.model;
  SolutionCheck c;
  c.done = true;
  // Nodes close to an element that does not end at them (the rows integrate
  // it on sub-intervals) are left out of the law checks: the discretization
  // is coarse there, not the solution wrong.
  const std::vector<unsigned char> near_other = nodes_near_other_elements(m);

  // Scales: the potentials the problem is driven by and the highest field.
  double height = 0.0;
  for (int n = 0; n <= m.last_node; ++n) height = std::max(height, std::fabs(m.node_z[n]));
  c.potential_scale = std::fabs(m.external_field) * height;
  for (int b = 0; b <= m.last_boundary; ++b) {
    if (m.boundary_type[b] == BoundaryKind::known_potential) c.potential_scale = std::max(c.potential_scale, complex_abs(m.known_potential[b]));
    if (m.boundary_type[b] == BoundaryKind::floating)
      for (int n = boundary_first_node(m, b); n <= boundary_last_node(m, b); ++n)
        c.potential_scale = std::max(c.potential_scale, complex_abs(run.node_potential[n]));
  }
  for (int n = 0; n <= m.last_node; ++n)
    c.field_scale = std::max({c.field_scale, field_peak(run.node_er1[n], run.node_ez1[n]),
                              field_peak(run.node_er2[n], run.node_ez2[n])});

  for (int b = 0; b <= m.last_boundary; ++b) {
    const BoundaryKind type = m.boundary_type[b];
    const int first = boundary_first_node(m, b), last = boundary_last_node(m, b);
    if (is_conductor(type)) {
      // Given potential, or the floating conductor's own: the mean of its nodes.
      Complex target = m.known_potential[b];
      if (type == BoundaryKind::floating) {
        Complex sum{};
        for (int n = first; n <= last; ++n) sum = complex_add(sum, run.node_potential[n]);
        target = complex_div_real(sum, double(last - first + 1));
      }
      for (int n = first; n <= last; ++n) {
        if (conductor_at_triple_point(m, n)) {
          ++c.triple_points_left_out;
          continue;
        }
        offer(relative(complex_abs(complex_sub(run.node_potential[n], target)), c.potential_scale), n,
              c.potential_residual, c.potential_node);
      }
    }
    if (type == BoundaryKind::floating) {
      Complex net{};
      double total = 0.0;
      for (int e = first; e <= boundary_last_element(m, b); ++e) {
        const Complex q = element_charge(m, run.charge_density, run.tables, e);
        net = complex_add(net, q);
        total += complex_abs(q);
      }
      offer(relative(complex_abs(net), total), b, c.charge_residual, c.charge_boundary);
    }
    if (type == BoundaryKind::interface) {
      // y1 En1 = y2 En2 holds where neither surface conduction, nor a
      // prescribed zero normal field, nor accumulated charge enter the row.
      const bool plain_rows = run.settings.null_condition != 1;
      for (int n = first; n <= last; ++n) {
        if (is_triple_point(m, n)) {
          ++c.triple_points_left_out;
        } else if (is_junction_node(m, n)) {
          ++c.corners_left_out;
        } else if (!plain_rows || surface_conduction(m, b, n) || complex_abs(run.accumulated_charge[n]) != 0.0) {
          ++c.other_left_out;
        } else if (near_other[std::size_t(n)]) {
          ++c.near_elements_left_out;
        } else {
          const Complex y1 = admittivity(m.permittivity1[b], m.frequency, m.vol_rho1[n]);
          const Complex y2 = admittivity(m.permittivity2[b], m.frequency, m.vol_rho2[n]);
          const Complex flux = complex_sub(complex_mul(y1, run.node_en1[n]), complex_mul(y2, run.node_en2[n]));
          const double scale = std::max(complex_abs(y1), complex_abs(y2)) * c.field_scale;
          offer(relative(complex_abs(flux), scale), n, c.field_residual, c.field_node);
        }
      }
    }
  }
  check_gauss_law(run, near_other, c);
  return c;
}

// The three can be compared because each is a ratio without unit; a condition that was never
// evaluated stays at 0 and cannot win.
double largest_residual(const SolutionCheck& c) {
  return std::max({c.potential_residual, c.field_residual, c.charge_residual});
}

void report_solution_check(std::FILE* out, const SolutionCheck& c) {
  if (!c.done) return;
  std::fputs("\n**  Check of the solution against its own conditions :\n\n", out);
  std::fprintf(out, "Largest residual = %.3e   (bound %.1e; potentials relative to %g V, fields to %g V/m)\n",
               largest_residual(c), solution_check_bound, c.potential_scale, c.field_scale);
  if (c.potential_node >= 0)
    std::fprintf(out, "  Potential of the conductors         %.3e at node %d\n", c.potential_residual, c.potential_node);
  if (c.field_node >= 0)
    std::fprintf(out, "  Normal-field condition, interfaces  %.3e at node %d\n", c.field_residual, c.field_node);
  if (c.charge_boundary >= 0)
    std::fprintf(out, "  Charge balance of floating bodies   %.3e on boundary %d\n", c.charge_residual,
                 c.charge_boundary + 1);
  std::fprintf(out,
               "  Left out: %d interface corner nodes (no normal there), %d triple-point nodes, %d interface nodes "
               "with surface-conduction, zero-normal-field or accumulated-charge rows, %d interface nodes closer to another "
               "element than a tenth of its length (integrated more finely in their rows than at the node)\n",
               c.corners_left_out, c.triple_points_left_out, c.other_left_out, c.near_elements_left_out);
  if (c.gauss_node >= 0)
    std::fprintf(out, "  Gauss's law, conductor nodes        %.3e at node %d   (bound %.1e; relative to %g V/m)\n",
                 c.gauss_residual, c.gauss_node, gauss_law_bound, c.gauss_scale);
  std::fprintf(out,
               "  Left out of Gauss's law: %d conductor corner, junction and end nodes, %d triple-point nodes, %d nodes "
               "next to these (the singular density there is resolved coarsely), %d nodes of conductors whose side 1 is "
               "the metal or not known, %d nodes closer to another element than a tenth of its length\n",
               c.gauss_corners_left_out, c.gauss_triple_points_left_out, c.gauss_beside_corners_left_out,
               c.gauss_sides_left_out, c.gauss_near_elements_left_out);
}

void enforce_solution_check(const RunState& run, const SolutionCheck& c) {
  const double worst = largest_residual(c);
  const bool rows_met = !(worst > solution_check_bound) && std::isfinite(worst);
  const bool gauss_met = !(c.gauss_residual > gauss_law_bound) && std::isfinite(c.gauss_residual);
  if (rows_met && gauss_met) return;
  const ProblemModel& m = run.model;
  if (rows_met) {
    const int n = c.gauss_node;
    LocateTable scratch_for_message = make_locate_table();
    // Far beyond the bound the contours are integrated along another path
    // than their nodes; near it the elements there may be too long for the
    // field's variation, and more of them resolve it.
    const std::string field =
        c.gauss_on_sheet ? ", a smooth node of an open sheet, is missed: the normal field jumps across it by "
                         : ", a smooth conductor node, is missed: the normal field there is ";
    const double value = c.gauss_on_sheet ? complex_abs(sheet_field_jump(run, n, scratch_for_message))
                                          : complex_abs(run.node_en1[n]);
    throw RunError("\nThe solution fails its own check: Gauss's law at " + node_text(m, n) + field + number(value) +
                   " V/m against the charge density over eps0 of " +
                   number(complex_abs(run.charge_density[n])) + " V/m, a difference of " + number(c.gauss_residual) +
                   " of the highest charge density over eps0 of the nodes checked, " + number(c.gauss_scale) +
                   " V/m (bound " + number(gauss_law_bound) +
                   "). Where the elements are long for the curvature or the gap there, more elements resolve the "
                   "field better. The results are not written.\n");
  }
  std::string what;
  if (worst == c.potential_residual && c.potential_node >= 0) {
    const int n = c.potential_node;
    what = "the potential of " + node_text(m, n) + " is " + number(complex_abs(run.node_potential[n])) +
           " V against the conductor's " +
           (m.boundary_type[boundary_of_node(m, n)] == BoundaryKind::floating ? std::string("floating") : std::string("given")) +
           " potential, a residual of " + number(c.potential_residual) + " of " + number(c.potential_scale) + " V";
  } else if (worst == c.field_residual && c.field_node >= 0) {
    what = "the normal-field condition of the interface at " + node_text(m, c.field_node) +
           " is missed by " + number(c.field_residual) + " of the field scale " + number(c.field_scale) + " V/m";
  } else {
    what = "the floating conductor of boundary " + std::to_string(c.charge_boundary + 1) +
           " carries a net charge of " + number(c.charge_residual) + " of its charges";
  }
  throw RunError("\nThe solution fails its own check: " + what + " (bound " + number(solution_check_bound) +
                 "). The results are not written.\n");
}
