#include "solver/evaluation/evaluate_collocation_nodes.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "solver/base/physical_constants.h"
#include "solver/evaluation/field_at_point.h"
#include "solver/evaluation/phasor_helpers.h"
#include "solver/numerics/coefficient_kernels.h"
#include "solver/base/worker_threads.h"
#include "solver/problem/geometric_measures.h"
#include "solver/base/progress.h"
#include "solver/evaluation/solution.h"

namespace {

// Integration modes of the field kernel at a node: one interval, the second
// telling that the node is an end of the element.
constexpr int node_off_element_mode = 0;
constexpr int node_on_element_mode = 2;
// Below this magnitude (V/m) there is no external field.
constexpr double no_external_field = 0.0;
// The first offset point, at this fraction of the element length, only picks
// the elements (and so the tolerance) near the node.
constexpr double probe_fraction = 0.01;
// The field is taken this many tolerances off the node: just beyond the
// distance at which a point would count as lying on the boundary.
constexpr double beyond_tolerance = 1.01;
// When the probe lies beside no element (or every coordinate near it is 0)
// the tolerance is formed as usual, 5e-5 x the largest coordinate, from the
// base point and the element length.
constexpr double fallback_tolerance_factor = 5e-5;
// The base point of a triple point lies this far along the adjoining element.
constexpr double quarter = 0.25;

struct TriplePoint {
  int dielectric_node = 0;
  int conductor_node = 0;
};


// Pairs of (dielectric end node, conductor node) at the same place. Every
// pair found is kept: there is no limit to their number.
std::vector<TriplePoint> find_triple_points(const ProblemModel& model) {
  std::vector<TriplePoint> pairs;
  for (int d = 0; d <= model.last_boundary; ++d) {
    if (model.boundary_type[d] != BoundaryKind::interface) continue;
    for (const int m : {boundary_first_node(model, d), boundary_last_node(model, d)}) {
      for (int b = 0; b <= model.last_boundary; ++b) {
        if (model.boundary_type[b] == model.boundary_type[d]) continue;
        for (int k = boundary_first_node(model, b); k <= boundary_last_node(model, b); ++k) {
          const double dr = std::fabs(double(model.node_r[k]) - double(model.node_r[m]));
          const double dz = std::fabs(double(model.node_z[k]) - double(model.node_z[m]));
          if (std::sqrt(dr * dr + dz * dz) <= same_place_reach(m, model)) pairs.push_back({m, k});
        }
      }
    }
  }
  return pairs;
}

// The field at the offset point(s) of a base point.
struct OffsetField {
  Complex er1{}, ez1{};  // at the point in direction alpha
  Complex er2{}, ez2{};  // at the point in direction alpha + pi (when asked)
};

// Field just off the boundary at base point (br, bz) in direction alpha (and,
// if both_sides, in the opposite direction), L the length of the element
// there. The points are off the boundary by construction, so they are summed
// as free points: the stored node results, still being computed, are never
// read. The external field is included.
OffsetField offset_field(const ProblemModel& model, double br, double bz, double alpha, double length, bool both_sides,
                         std::span<const Complex> charge_density, const ConstantTables& tables,
                         LocateTable& scratch) {
  const PlanePoint probe = offset_point(br, bz, probe_fraction * length, alpha);
  const NearElements probe_near = find_near_elements(model, probe.x, probe.y, scratch);
  double tol = probe_near.locate_tol;
  if (probe_near.last_listed < 0 || !(tol > 0.0))
    tol = static_cast<double>(fallback_tolerance_factor * std::max({double(br), double(bz), length}));

  OffsetField result;
  const auto field_towards = [&](double direction, Complex& er, Complex& ez) {
    const PlanePoint p = offset_point(br, bz, beyond_tolerance * tol, direction);
    const NearElements near = find_near_elements(model, p.x, p.y, scratch);
    const PointField f = free_point_field(model, p.x, p.y, charge_density, tables, near, scratch);
    er = f.er1;
    ez = f.ez1;
  };
  field_towards(alpha, result.er1, result.ez1);
  if (both_sides) field_towards(alpha + pi, result.er2, result.ez2);
  return result;
}

Complex normal_component(Complex er, Complex ez, double theta) {
  return complex_add(complex_scale(er, std::cos(theta)), complex_scale(ez, std::sin(theta)));
}
Complex tangential_component(Complex er, Complex ez, double theta) {
  return complex_sub(complex_scale(er, std::sin(theta)), complex_scale(ez, std::cos(theta)));
}


// Length of the element that ends at node m of boundary b.
double length_of_element_ending_at(const ProblemModel& model, int b, int m) {
  const int first = boundary_first_node(model, b);
  if (m == first) {
    // The closing element of a closed boundary; an open boundary has none, and
    // its own first element stands in.
    return element_length(boundary_is_closed(model, b) ? boundary_last_element(model, b) : m, model);
  }
  return element_length(m - 1, model);
}

// An end of an open contour this close to the axis (fraction of its
// element) lies on it.
constexpr double axis_fraction = 1e-6;
// Two elements of one segment differ in length only by the rounding of
// their node parameters; below this log ratio they are of one length.
constexpr double equal_lengths = 1e-12;

// An element at node m: the unit tangent at m pointing into it, and its
// length to first order at m (|ds/dt| at m times its parameter range).
struct ElementAtNode {
  double tr = 0.0, tz = 0.0;
  double length = 0.0;
};
ElementAtNode element_at_node(const ProblemModel& model, int element, bool starts_at_node) {
  const ParameterRange range = element_parameter_range(model, element, element_end(model, element).node);
  const double span = range.t1 - range.t0;
  double dr = 0.0, dz = 0.0;  // ds/dt at the node
  if (model.element_type[element] == ElementKind::arc) {
    const double t = starts_at_node ? range.t0 : range.t1;
    dr = -model.element_a[element] * std::sin(t);
    dz = model.element_b[element] * std::cos(t);
  } else {
    const int end = element_end(model, element).node;
    dr = (model.node_r[end] - model.node_r[element]) / span;
    dz = (model.node_z[end] - model.node_z[element]) / span;
  }
  const double speed = std::hypot(dr, dz);
  // Into the element: along increasing t where it starts, against it where it ends.
  const double into = (starts_at_node ? 1.0 : -1.0) * (span < 0.0 ? -1.0 : 1.0);
  ElementAtNode e;
  e.tr = into * dr / speed;
  e.tz = into * dz / speed;
  e.length = speed * std::fabs(span);
  return e;
}

// Why a smooth node between elements of different lengths needs this: the
// tangential field of the node's own density is a principal value,
// -(q / 2 pi) ln(L_out / L_in) along the contour from the two elements'
// near parts (q the density, L their lengths), plus what lies beyond. The
// graded rule at an end node gives each element's divergent part a finite
// value that does not depend on its length, so the two cancel whatever the
// lengths and the logarithm is lost: 11 % of the density in the
// tangential field where the elements halve, 0.6 % in the stress. Added
// here, it is zero where the two lengths are equal (every node inside one
// segment).
//
// At an end of an open contour there is one element; see below.
//
// Returns the r and z field to add at smooth node m of boundary b; none
// at an end of an open contour or between elements of one length.
std::optional<std::pair<Complex, Complex>> unequal_elements_field(const ProblemModel& model, int b, int m,
                                                                 Complex q, const ConstantTables& tables) {
  const int first = boundary_first_node(model, b), last = boundary_last_node(model, b);
  const bool closed = boundary_is_closed(model, b);
  if (!closed && (m == first || m == last)) {
    // The end of an open contour (an edge) has one element, and the true
    // stress there has no value: what is reported depends on where the
    // divergent part is measured from. That stays where it always was,
    // independent of the rule: the finite value of the 16-point rule in
    // t = u^3, the rule of earlier versions, so that edge values of older
    // studies remain comparable.
    const ElementAtNode only = element_at_node(model, m == first ? m : m - 1, m == first);
    // An end on the axis of rotation closes the surface: no edge there.
    if (model.geometry == Geometry::axisymmetric && std::fabs(model.node_r[m]) <= axis_fraction * only.length)
      return std::nullopt;
    double cubic = 0.0;  // the integral of 3 u^2 / u^3 by the rule on [0, 1]
    for (int i = 0; i < gauss_point_count; ++i)
      cubic += 0.5 * tables.gauss_weights[i] * 3.0 / (0.5 * tables.gauss_abscissas[i] + 0.5);
    const double factor = (graded_rule_finite_part(tables) - cubic) / (2.0 * pi);
    return std::pair{complex_scale(q, factor * only.tr), complex_scale(q, factor * only.tz)};
  }
  const int in = m == first ? boundary_last_element(model, b) : m - 1;
  const ElementAtNode before = element_at_node(model, in, false);
  const ElementAtNode after = element_at_node(model, m, true);
  const double ratio = std::log(after.length / before.length);
  if (!(std::fabs(ratio) > equal_lengths)) return std::nullopt;
  // The tangent of the contour at m, in the direction of travel.
  const double tr = 0.5 * (after.tr - before.tr), tz = 0.5 * (after.tz - before.tz);
  const double factor = -ratio / (2.0 * pi);
  return std::pair{complex_scale(q, factor * tr), complex_scale(q, factor * tz)};
}

// Normal and tangential stresses of node m from its side values, and the
// node's candidate for the highest stress.
double finish_node(const ProblemModel& model, int b, int m, double theta, const CollocationResults& out) {
  out.en1[m] = normal_component(out.er1[m], out.ez1[m], theta);
  out.et1[m] = tangential_component(out.er1[m], out.ez1[m], theta);
  double candidate = field_peak(out.er1[m], out.ez1[m]);
  if (model.boundary_type[b] == BoundaryKind::interface) {
    out.en2[m] = normal_component(out.er2[m], out.ez2[m], theta);
    out.et2[m] = tangential_component(out.er2[m], out.ez2[m], theta);
    candidate = std::max(candidate, field_peak(out.er2[m], out.ez2[m]));
  }
  return candidate;
}

// First pass at node m of boundary b: writes entry m of `out` only.
double evaluate_node(const ProblemModel& model, int b, int m, std::span<const Complex> charge_density, double e0,
                    std::span<const double> normal_angle, const ConstantTables& tables, LocateTable& scratch,
                    const CollocationResults& out) {
  const NodeSum sum = sum_at_node(model, m, charge_density, tables);
  const Complex h = complex_div_real(charge_density[m], 2.0);
  const double theta = normal_angle[m];
  const bool external = std::fabs(e0) > no_external_field;
  const bool dielectric = model.boundary_type[b] == BoundaryKind::interface;

  out.potential[m] = external ? complex_sub_real(sum.potential, e0 * double(model.node_z[m])) : sum.potential;
  if (is_junction_node(model, m)) {
    // No normal at a corner: the field comes from just off the node, where
    // the free-point sum already carries the external field.
    const OffsetField f = offset_field(model, model.node_r[m], model.node_z[m], theta,
                                       length_of_element_ending_at(model, b, m), dielectric, charge_density,
                                       tables, scratch);
    out.er1[m] = f.er1;
    out.ez1[m] = f.ez1;
    if (dielectric) {
      out.er2[m] = f.er2;
      out.ez2[m] = f.ez2;
    }
  } else {
    // The node's own sheet charge adds q/2 along the normal on side 1 and
    // takes it away on side 2.
    const Complex hr = complex_scale(h, std::cos(theta));
    const Complex hz = complex_scale(h, std::sin(theta));
    Complex er = sum.er, ez = sum.ez;
    if (const std::optional<std::pair<Complex, Complex>> u = unequal_elements_field(model, b, m, charge_density[m], tables)) {
      er = complex_add(er, u->first);
      ez = complex_add(ez, u->second);
    }
    out.er1[m] = complex_add(er, hr);
    out.ez1[m] = complex_add(ez, hz);
    if (external) out.ez1[m] = complex_add_real(out.ez1[m], e0);
    if (dielectric) {
      out.er2[m] = complex_sub(er, hr);
      out.ez2[m] = complex_sub(ez, hz);
      if (external) out.ez2[m] = complex_add_real(out.ez2[m], e0);
    }
  }
  return finish_node(model, b, m, theta, out);
}

// Triple-point pass at dielectric end m of boundary d, touching conductor
// node c; `at_first` tells which end. Returns the new candidate of m.
double evaluate_triple_point(const ProblemModel& model, int d, int m, int c, bool at_first,
                            std::span<const Complex> charge_density, double e0, std::span<const double> normal_angle,
                            const ConstantTables& tables, LocateTable& scratch, const CollocationResults& out) {
  const NodeSum sum = sum_at_node(model, m, charge_density, tables);
  const bool external = std::fabs(e0) > no_external_field;
  // Both nodes are one place; the potential carries the external field there.
  const Complex potential =
      external ? complex_sub_real(sum.potential, e0 * double(model.node_z[m])) : sum.potential;
  out.potential[m] = potential;
  out.potential[c] = potential;

  // The field is singular at the junction; it is taken a quarter of an
  // element away along the interface.
  const int inner = at_first ? m + 1 : m - 1;
  const double near_weight = 1.0 - quarter;
  const double br = static_cast<double>(near_weight * model.node_r[m] + quarter * model.node_r[inner]);
  const double bz = static_cast<double>(near_weight * model.node_z[m] + quarter * model.node_z[inner]);
  const double length = element_length(at_first ? m : m - 1, model);
  const double theta = normal_angle[m];
  const OffsetField f = offset_field(model, br, bz, theta, length, true, charge_density, tables, scratch);
  out.er1[m] = f.er1;
  out.ez1[m] = f.ez1;
  out.er1[c] = f.er1;
  out.ez1[c] = f.ez1;
  out.er2[m] = f.er2;
  out.ez2[m] = f.ez2;
  return finish_node(model, d, m, theta, out);
}

}  // namespace

NodeSum sum_at_node(const ProblemModel& model, int j, std::span<const Complex> charge_density,
                    const ConstantTables& tables) {
  assert(j >= 0 && std::size_t(j) < model.node_r.size());
  assert(std::size_t(model.last_node + 1) <= charge_density.size());
  NodeSum sum;
  std::vector<RowElement> elements = row_elements(model);
  for (RowElement& el : elements) el.mode = (j == el.s || j == el.e) ? node_on_element_mode : node_off_element_mode;
  std::vector<ElementCoefficients> coefficients(elements.size());
  element_row(model, model.node_r[j], model.node_z[j], elements, tables, KernelSet::both, coefficients);
  for (std::size_t k = 0; k < elements.size(); ++k) {
    const PotentialCoefficients& c = coefficients[k].potential;
    const FieldCoefficients& f = coefficients[k].field;
    const Complex qp = charge_density[elements[k].s], qq = charge_density[elements[k].e];
    sum.potential = complex_add(sum.potential, complex_add(complex_scale(qp, c.c_s), complex_scale(qq, c.c_e)));
    sum.er = complex_add(sum.er, complex_add(complex_scale(qp, f.a_s), complex_scale(qq, f.a_e)));
    sum.ez = complex_add(sum.ez, complex_add(complex_scale(qp, f.b_s), complex_scale(qq, f.b_e)));
  }
  return sum;
}

MaximumStress evaluate_collocation_nodes(const ProblemModel& model, std::span<const Complex> charge_density,
                                         double external_field, std::span<const double> normal_angle,
                                         const ConstantTables& tables, LocateTable& scratch,
                                         const CollocationResults& out, [[maybe_unused]] int threads) {
  // Every node of every boundary is read and written by its index.
  [[maybe_unused]] const std::size_t nodes_needed = std::size_t(model.last_node + 1);
  assert(charge_density.size() >= nodes_needed && normal_angle.size() >= nodes_needed);
  assert(out.potential.size() >= nodes_needed && out.er1.size() >= nodes_needed && out.ez1.size() >= nodes_needed &&
         out.en1.size() >= nodes_needed && out.et1.size() >= nodes_needed && out.er2.size() >= nodes_needed &&
         out.ez2.size() >= nodes_needed && out.en2.size() >= nodes_needed && out.et2.size() >= nodes_needed);
  const std::vector<TriplePoint> triple_points = find_triple_points(model);

  MaximumStress maximum;
  double best = 0.0;
  const auto consider = [&](double candidate, int node) {
    if (candidate > best) {
      best = candidate;
      maximum.node = node;
    }
  };

  // First pass: every node on its own (entry m of `out` only), its candidate
  // kept, and the maximum picked afterwards in node order as a single pass
  // would pick it.
  struct NodeOfBoundary {
    int boundary = 0;
    int node = 0;
  };
  std::vector<NodeOfBoundary> nodes;
  for (int b = 0; b <= model.last_boundary; ++b)
    for (int m = boundary_first_node(model, b); m <= boundary_last_node(model, b); ++m)
      nodes.push_back({b, m});
  const long count = static_cast<long>(nodes.size());
  std::vector<double> candidates(nodes.size(), 0.0);
  Progress progress;
  start_progress(progress, "Evaluating the collocation nodes", count);
#pragma omp parallel num_threads(worker_threads(threads))
  {
    LocateTable own_scratch = make_locate_table();
#pragma omp for schedule(dynamic, 4)
    for (long k = 0; k < count; ++k) {
      const NodeOfBoundary n = nodes[static_cast<std::size_t>(k)];
      candidates[static_cast<std::size_t>(k)] = evaluate_node(model, n.boundary, n.node, charge_density,
                                                              external_field, normal_angle, tables, own_scratch, out);
      advance_progress(progress);
    }
  }
  finish_progress(progress);
  // The interface end of a triple point and its conductor node are
  // evaluated again below, from beside the junction: what the first pass
  // found there (the sum at a singular point, which depends on the
  // quadrature) is replaced, so it must not stand as the highest stress.
  const auto conductor_at = [&](int m) {
    int conductor = -1;
    for (const TriplePoint& t : triple_points)
      if (t.dielectric_node == m) conductor = t.conductor_node;
    return conductor;
  };
  std::vector<bool> replaced(std::size_t(model.last_node + 1), false);
  for (int d = 0; d <= model.last_boundary; ++d)
    if (model.boundary_type[d] == BoundaryKind::interface)
      for (const int m : {boundary_first_node(model, d), boundary_last_node(model, d)})
        if (const int c = conductor_at(m); c >= 0) replaced[std::size_t(m)] = replaced[std::size_t(c)] = true;
  for (std::size_t k = 0; k < nodes.size(); ++k)
    if (!replaced[std::size_t(nodes[k].node)]) consider(candidates[k], nodes[k].node);

  for (int d = 0; d <= model.last_boundary; ++d) {
    if (model.boundary_type[d] != BoundaryKind::interface) continue;
    for (const bool at_first : {true, false}) {
      const int m = at_first ? boundary_first_node(model, d) : boundary_last_node(model, d);
      const int conductor = conductor_at(m);
      if (conductor < 0) continue;
      consider(evaluate_triple_point(model, d, m, conductor, at_first, charge_density, external_field,
                                     normal_angle, tables, scratch, out),
               m);
    }
  }

  // The instant of the peak on the stronger side of the node of the highest stress.
  const int m = maximum.node;
  if (m >= 0 && static_cast<std::size_t>(m) < out.er1.size()) {
    const bool side2 = field_peak(out.er2[m], out.ez2[m]) > field_peak(out.er1[m], out.ez1[m]);
    maximum.phase = side2 ? peak_time_angle(out.er2[m], out.ez2[m]) : peak_time_angle(out.er1[m], out.ez1[m]);
  }
  return maximum;
}

void evaluate_collocation_nodes(Solution& solution, int threads) {
  LocateTable scratch = make_locate_table();
  const CollocationResults out{solution.node_potential, solution.node_er1, solution.node_ez1, solution.node_en1, solution.node_et1,
                               solution.node_er2,       solution.node_ez2, solution.node_en2, solution.node_et2};
  const MaximumStress maximum = evaluate_collocation_nodes(solution.model, solution.charge_density, solution.model.external_field,
                                                           solution.normal_angle, solution.tables, scratch, out,
                                                           threads);
  solution.max_stress_node = maximum.node;
  solution.max_stress_phase = maximum.phase;
}
