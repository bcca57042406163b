#include "solver/evaluation/evaluate_collocation_nodes.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "solver/base/physical_constants.h"
#include "solver/evaluation/collocation_far_field.h"
#include "solver/evaluation/field_at_point.h"
#include "solver/evaluation/phasor_helpers.h"
#include "solver/numerics/coefficient_kernels.h"
#include "solver/base/worker_threads.h"
#include "solver/problem/element_geometry.h"
#include "solver/problem/geometric_measures.h"
#include "solver/base/progress.h"
#include "solver/base/unfilled_allocator.h"
#include "solver/evaluation/solution.h"

namespace {

// Integration modes of the field kernel at a node: one interval, the second
// telling that the node is an end of the element.
constexpr int node_off_element_mode = 0;
constexpr int node_on_element_mode = 2;
// Below this magnitude (V/m) there is no external field.
constexpr double no_external_field = 0.0;
// The field is taken this many times same_place_fraction of the shorter
// element at the base point off the boundary: just beyond the distance at
// which a point would count as lying on it (field_at_point), and so a
// fraction of the elements there, wherever the problem lies and whatever its
// unit of length.
constexpr double beyond_tolerance = 1.01;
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
          if (same_place(m, k, model)) pairs.push_back({m, k});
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

// The point just off the boundary at base point (br, bz) in direction
// alpha, `reach` the distance within which a point lies on the boundary
// there (m).
PlanePoint point_off_boundary(double br, double bz, double alpha, double reach) {
  return offset_point(br, bz, beyond_tolerance * reach, alpha);
}

// The element sums given for the points (the far field from low-rank
// blocks), or none: every sum is then formed here.
struct GivenSums {
  const CollocationPoints* points = nullptr;
  std::span<const NodeSum> sums;
};

// A given free point's field: its sum and the external field, as
// free_point_field adds it.
void given_free_field(const ProblemModel& model, const GivenSums& given, int point, Complex& er, Complex& ez) {
  const NodeSum& sum = given.sums[std::size_t(point)];
  er = sum.er;
  ez = sum.ez;
  if (std::fabs(model.external_field) > no_external_field) ez = complex_add_real(ez, model.external_field);
}

// Field just off the boundary at base point (br, bz) in direction alpha (and,
// if both_sides, in the opposite direction), `reach` the distance within
// which a point lies on the boundary there (m). The points are off the
// boundary by construction, so they are summed as free points: the stored
// node results, still being computed, are never read. The external field is
// included. With given sums, `first` is the index of the first point
// (collocation_points lists them in this order).
OffsetField offset_field(const ProblemModel& model, double br, double bz, double alpha, double reach, bool both_sides,
                         std::span<const Complex> charge_density, const ConstantTables& tables,
                         LocateTable& scratch, const GivenSums* given = nullptr, int first = -1) {
  OffsetField result;
  if (given != nullptr) {
    given_free_field(model, *given, first, result.er1, result.ez1);
    if (both_sides) given_free_field(model, *given, first + 1, result.er2, result.ez2);
    return result;
  }
  const auto field_towards = [&](double direction, Complex& er, Complex& ez) {
    const PlanePoint p = point_off_boundary(br, bz, direction, reach);
    const NearElements near = find_near_elements(model, p.x, p.y, scratch);
    const PointField f = free_point_field(model, p.x, p.y, charge_density, tables, near, scratch);
    er = f.er1;
    ez = f.ez1;
  };
  field_towards(alpha, result.er1, result.ez1);
  if (both_sides) field_towards(alpha + pi, result.er2, result.ez2);
  return result;
}

// The tangential field that the element sums miss at a smooth junction
// whose two elements differ in length. Each element's field at its own end
// node diverges like the integral of q ds / s along it; the kernels
// integrate that part with the same graded rule on either side, which gives
// the same finite number whatever the element's length, so the two cancel.
// The principal value of the sheet through the node is -(q / 2 pi)
// ln(S_after / S_before) along the direction of travel instead (S the
// element's extent near the node: parameter span times |ds/dt| there). It is
// zero inside a segment, whose elements meet with equal spans; at a junction
// of a 1 mm arc element and a 6 mm line element it is a third of q.
struct FieldCorrection {
  Complex er{}, ez{};
};
FieldCorrection smooth_junction_correction(const ProblemModel& model, int b, int m, Complex q) {
  const int first = boundary_first_node(model, b);
  const int before = m == first ? boundary_last_element(model, b) : m - 1;
  const ElementShape in = element_shape(model, before), out = element_shape(model, m);
  const double s_before = std::fabs(in.t1 - in.t0) * shape_speed(in, in.t1);
  const double s_after = std::fabs(out.t1 - out.t0) * shape_speed(out, out.t0);
  if (!(s_before > 0.0 && s_after > 0.0)) return {};
  const ElementDirection tangent = shape_tangent(out, out.t0);
  const double strength = -std::log(s_after / s_before) / (2.0 * pi);
  return {complex_scale(q, strength * tangent.r), complex_scale(q, strength * tangent.z)};
}

// An end of an open contour this close to the axis (fraction of its
// element) lies on it.
constexpr double axis_fraction = 1e-6;

// The same divergent part at the end of an open contour (an edge), where
// one element meets the node and nothing cancels it: the true stress there
// has no value, and what is reported depends on where the divergent part is
// measured from. It is measured from where it always was, whatever the rule
// of the kernels: from the finite value of the 16-point rule in t = u^3,
// the rule of earlier versions, so that edge values of older studies stay
// comparable. Nothing at an end on the axis of rotation, which closes the
// surface.
FieldCorrection open_end_correction(const ProblemModel& model, int b, int m, Complex q, const ConstantTables& tables) {
  const bool at_first = m == boundary_first_node(model, b);
  const ElementShape element = element_shape(model, at_first ? m : m - 1);
  const double t = at_first ? element.t0 : element.t1;
  const double extent = std::fabs(element.t1 - element.t0) * shape_speed(element, t);
  if (model.geometry == Geometry::axisymmetric && std::fabs(model.node_r[m]) <= axis_fraction * extent) return {};
  // From the node into the element.
  const ElementDirection travel = shape_tangent(element, t);
  const double into = at_first ? 1.0 : -1.0;
  double cubic = 0.0;  // the integral of 3 u^2 / u^3 on [0, 1] by the 16-point rule
  for (int i = 0; i < gauss_point_count; ++i)
    cubic += 0.5 * tables.gauss_weights[i] * 3.0 / (0.5 * tables.gauss_abscissas[i] + 0.5);
  const double strength = into * (graded_rule_finite_part(tables) - cubic) / (2.0 * pi);
  return {complex_scale(q, strength * travel.r), complex_scale(q, strength * travel.z)};
}

Complex normal_component(Complex er, Complex ez, double theta) {
  return complex_add(complex_scale(er, std::cos(theta)), complex_scale(ez, std::sin(theta)));
}
Complex tangential_component(Complex er, Complex ez, double theta) {
  return complex_sub(complex_scale(er, std::sin(theta)), complex_scale(ez, std::cos(theta)));
}


// True when node m of boundary b has results on both sides: an interface,
// or a conductor with a medium on both faces (a sheet).
bool has_two_sides(const ProblemModel& model, int b, int m) {
  return model.boundary_type[b] == BoundaryKind::interface || conductor_face_of(model, m) == ConductorFace::two_faced;
}

// Normal and tangential stresses of node m from its side values, and the
// node's candidate for the highest stress.
double finish_node(const ProblemModel& model, int b, int m, double theta, const CollocationResults& out) {
  out.en1[m] = normal_component(out.er1[m], out.ez1[m], theta);
  out.et1[m] = tangential_component(out.er1[m], out.ez1[m], theta);
  double candidate = field_peak(out.er1[m], out.ez1[m]);
  if (has_two_sides(model, b, m)) {
    out.en2[m] = normal_component(out.er2[m], out.ez2[m], theta);
    out.et2[m] = tangential_component(out.er2[m], out.ez2[m], theta);
    candidate = std::max(candidate, field_peak(out.er2[m], out.ez2[m]));
  }
  return candidate;
}

// Whether node m is a corner: a junction whose elements do not share their
// tangent (a contour split into segments, a circle of two arcs share it).
bool is_corner(const ProblemModel& model, int m) {
  return is_junction_node(model, m) && !junction_is_smooth(model, m);
}

// First pass at node m of boundary b: writes entry m of `out` only.
double evaluate_node(const ProblemModel& model, int b, int m, std::span<const Complex> charge_density, double e0,
                    std::span<const double> normal_angle, const ConstantTables& tables, LocateTable& scratch,
                    const CollocationResults& out, const GivenSums* given) {
  const NodeSum sum = given != nullptr ? given->sums[std::size_t(m)] : sum_at_node(model, m, charge_density, tables);
  const Complex h = complex_div_real(charge_density[m], 2.0);
  const double theta = normal_angle[m];
  const bool external = std::fabs(e0) > no_external_field;
  const bool two_sides = has_two_sides(model, b, m);

  out.potential[m] = external ? complex_sub_real(sum.potential, e0 * double(model.node_z[m])) : sum.potential;
  // A junction where the two elements share their tangent (a contour split
  // into segments, a circle of two arcs) has a normal like any node.
  const bool junction = is_junction_node(model, m);
  const bool smooth_junction = junction && junction_is_smooth(model, m);
  if (junction && !smooth_junction) {
    // No normal at a corner: the field comes from just off the node, where
    // the free-point sum already carries the external field.
    const OffsetField f =
        offset_field(model, model.node_r[m], model.node_z[m], theta, same_place_reach(m, model), two_sides,
                     charge_density, tables, scratch, given,
                     given != nullptr ? given->points->corner_point[std::size_t(m)] : -1);
    out.er1[m] = f.er1;
    out.ez1[m] = f.ez1;
    if (two_sides) {
      out.er2[m] = f.er2;
      out.ez2[m] = f.ez2;
    }
  } else {
    // The node's own sheet charge adds q/2 along the normal on side 1 and
    // takes it away on side 2.
    const Complex hr = complex_scale(h, std::cos(theta));
    const Complex hz = complex_scale(h, std::sin(theta));
    NodeSum field = sum;
    if (smooth_junction) {
      const FieldCorrection c = smooth_junction_correction(model, b, m, charge_density[m]);
      field.er = complex_add(field.er, c.er);
      field.ez = complex_add(field.ez, c.ez);
    }
    const bool open_end = !boundary_is_closed(model, b) && (m == boundary_first_node(model, b) ||
                                                              m == boundary_last_node(model, b));
    if (open_end) {
      const FieldCorrection c = open_end_correction(model, b, m, charge_density[m], tables);
      field.er = complex_add(field.er, c.er);
      field.ez = complex_add(field.ez, c.ez);
    }
    out.er1[m] = complex_add(field.er, hr);
    out.ez1[m] = complex_add(field.ez, hz);
    if (external) out.ez1[m] = complex_add_real(out.ez1[m], e0);
    if (two_sides) {
      // The other face of a sheet carries what its first face carries.
      out.er2[m] = complex_sub(field.er, hr);
      out.ez2[m] = complex_sub(field.ez, hz);
      if (external) out.ez2[m] = complex_add_real(out.ez2[m], e0);
    }
  }
  return finish_node(model, b, m, theta, out);
}

// The base point of a triple point's field: a quarter of an element away
// from the junction along the interface, and the distance within which a
// point lies on the boundary there.
struct BesideTriplePoint {
  double r = 0.0, z = 0.0, reach = 0.0;  // m
};
BesideTriplePoint beside_triple_point(const ProblemModel& model, int m, bool at_first) {
  // The field is singular at the junction; it is taken a quarter of an
  // element away along the interface.
  const int inner = at_first ? m + 1 : m - 1;
  const double near_weight = 1.0 - quarter;
  const double br = static_cast<double>(near_weight * model.node_r[m] + quarter * model.node_r[inner]);
  const double bz = static_cast<double>(near_weight * model.node_z[m] + quarter * model.node_z[inner]);
  return {br, bz, same_place_fraction * element_length(at_first ? m : m - 1, model)};
}

// The conductor node of the triple point whose dielectric end is m, -1 when
// m is none (the last pair found wins).
int conductor_of(const std::vector<TriplePoint>& triple_points, int m) {
  int conductor = -1;
  for (const TriplePoint& t : triple_points)
    if (t.dielectric_node == m) conductor = t.conductor_node;
  return conductor;
}

// Triple-point pass at dielectric end m of boundary d, touching conductor
// node c; `at_first` tells which end. Returns the new candidate of m.
double evaluate_triple_point(const ProblemModel& model, int d, int m, int c, bool at_first,
                            std::span<const Complex> charge_density, double e0, std::span<const double> normal_angle,
                            const ConstantTables& tables, LocateTable& scratch, const CollocationResults& out,
                            const GivenSums* given) {
  const NodeSum sum = given != nullptr ? given->sums[std::size_t(m)] : sum_at_node(model, m, charge_density, tables);
  const bool external = std::fabs(e0) > no_external_field;
  // Both nodes are one place; the potential carries the external field there.
  const Complex potential =
      external ? complex_sub_real(sum.potential, e0 * double(model.node_z[m])) : sum.potential;
  out.potential[m] = potential;
  out.potential[c] = potential;

  const BesideTriplePoint base = beside_triple_point(model, m, at_first);
  const double theta = normal_angle[m];
  const OffsetField f =
      offset_field(model, base.r, base.z, theta, base.reach, true, charge_density, tables, scratch, given,
                   given != nullptr ? given->points->triple_point[std::size_t(m)] : -1);
  out.er1[m] = f.er1;
  out.ez1[m] = f.ez1;
  out.er1[c] = f.er1;
  out.ez1[c] = f.ez1;
  out.er2[m] = f.er2;
  out.ez2[m] = f.ez2;
  return finish_node(model, d, m, theta, out);
}

// The node of the highest stress evaluated again with every sum formed
// element by element, as a run on the dense solver evaluates it: how far the
// far field from low-rank blocks moved its field, over its stress.
void check_against_direct_sums(Solution& solution, int node, CollocationCompression& compression) {
  const ProblemModel& model = solution.model;
  const std::size_t n = std::size_t(model.last_node + 1);
  std::vector<std::vector<Complex>> arrays(9, std::vector<Complex>(n));
  const CollocationResults exact{arrays[0], arrays[1], arrays[2], arrays[3], arrays[4],
                                 arrays[5], arrays[6], arrays[7], arrays[8]};
  LocateTable scratch = make_locate_table();
  const int b = boundary_of_node(model, node);
  if (b < 0) return;
  const std::vector<TriplePoint> triple_points = find_triple_points(model);
  const int conductor = conductor_of(triple_points, node);
  const bool at_first = node == boundary_first_node(model, b);
  if (conductor >= 0 && model.boundary_type[b] == BoundaryKind::interface &&
      (at_first || node == boundary_last_node(model, b)))
    evaluate_triple_point(model, b, node, conductor, at_first, solution.charge_density, model.external_field,
                          solution.normal_angle, solution.tables, scratch, exact, nullptr);
  else
    evaluate_node(model, b, node, solution.charge_density, model.external_field, solution.normal_angle,
                  solution.tables, scratch, exact, nullptr);
  const std::size_t m = std::size_t(node);
  const auto apart = [](Complex x, Complex y) { return std::hypot(x.re - y.re, x.im - y.im); };
  double difference = std::hypot(apart(exact.er1[m], solution.node_er1[m]), apart(exact.ez1[m], solution.node_ez1[m]));
  double stress = field_peak(exact.er1[m], exact.ez1[m]);
  if (has_two_sides(model, b, node)) {
    difference = std::max(difference, std::hypot(apart(exact.er2[m], solution.node_er2[m]),
                                                 apart(exact.ez2[m], solution.node_ez2[m])));
    stress = std::max(stress, field_peak(exact.er2[m], exact.ez2[m]));
  }
  compression.checked_node = node;
  compression.checked_difference = stress > 0.0 ? difference / stress : difference;
}

}  // namespace

CollocationPoints collocation_points(const ProblemModel& model, std::span<const double> normal_angle) {
  const std::size_t nodes = std::size_t(model.last_node + 1);
  CollocationPoints list;
  list.corner_point.assign(nodes, -1);
  list.triple_point.assign(nodes, -1);
  for (int m = 0; m <= model.last_node; ++m) list.points.push_back({m, model.node_r[m], model.node_z[m], 0.0, 0.0});
  // A free point as offset_field places it and free_point_field evaluates it.
  const auto add_free = [&](PlanePoint p) {
    const bool left_of_axis = model.geometry == Geometry::axisymmetric && p.x < 0.0;
    list.points.push_back({-1, left_of_axis ? 0.0 : p.x, p.y, p.x, p.y});
  };
  for (int b = 0; b <= model.last_boundary; ++b)
    for (int m = boundary_first_node(model, b); m <= boundary_last_node(model, b); ++m) {
      if (!is_corner(model, m)) continue;
      const double theta = normal_angle[m], reach = same_place_reach(m, model);
      list.corner_point[std::size_t(m)] = int(list.points.size());
      add_free(point_off_boundary(model.node_r[m], model.node_z[m], theta, reach));
      if (has_two_sides(model, b, m)) add_free(point_off_boundary(model.node_r[m], model.node_z[m], theta + pi, reach));
    }
  const std::vector<TriplePoint> triple_points = find_triple_points(model);
  for (int d = 0; d <= model.last_boundary; ++d) {
    if (model.boundary_type[d] != BoundaryKind::interface) continue;
    for (const bool at_first : {true, false}) {
      const int m = at_first ? boundary_first_node(model, d) : boundary_last_node(model, d);
      if (conductor_of(triple_points, m) < 0) continue;
      const BesideTriplePoint base = beside_triple_point(model, m, at_first);
      const double theta = normal_angle[m];
      list.triple_point[std::size_t(m)] = int(list.points.size());
      add_free(point_off_boundary(base.r, base.z, theta, base.reach));
      add_free(point_off_boundary(base.r, base.z, theta + pi, base.reach));
    }
  }
  return list;
}

NodeSum sum_at_node(const ProblemModel& model, int j, std::span<const Complex> charge_density,
                    const ConstantTables& tables) {
  assert(j >= 0 && std::size_t(j) < model.node_r.size());
  assert(std::size_t(model.last_node + 1) <= charge_density.size());
  NodeSum sum;
  std::vector<RowElement> elements = row_elements(model);
  for (RowElement& el : elements) el.mode = (j == el.s || j == el.e) ? node_on_element_mode : node_off_element_mode;
  // Unfilled: the row writes every element's record.
  std::vector<ElementCoefficients, UnfilledAllocator<ElementCoefficients>> coefficients(elements.size());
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
                                         const CollocationResults& out, [[maybe_unused]] int threads,
                                         const CollocationPoints* points, std::span<const NodeSum> sums) {
  // Every node of every boundary is read and written by its index.
  [[maybe_unused]] const std::size_t nodes_needed = std::size_t(model.last_node + 1);
  assert(charge_density.size() >= nodes_needed && normal_angle.size() >= nodes_needed);
  assert(out.potential.size() >= nodes_needed && out.er1.size() >= nodes_needed && out.ez1.size() >= nodes_needed &&
         out.en1.size() >= nodes_needed && out.et1.size() >= nodes_needed && out.er2.size() >= nodes_needed &&
         out.ez2.size() >= nodes_needed && out.en2.size() >= nodes_needed && out.et2.size() >= nodes_needed);
  const std::vector<TriplePoint> triple_points = find_triple_points(model);
  const GivenSums given_sums{points, sums};
  const GivenSums* given = points != nullptr ? &given_sums : nullptr;
  assert(points == nullptr || sums.size() == points->points.size());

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
                                                              external_field, normal_angle, tables, own_scratch, out,
                                                              given);
      advance_progress(progress);
    }
  }
  finish_progress(progress);
  // The interface end of a triple point and its conductor node are
  // evaluated again below, from beside the junction: what the first pass
  // found there (the sum at a singular point, which depends on the
  // quadrature) is replaced, so it must not stand as the highest stress.
  const auto conductor_at = [&](int m) { return conductor_of(triple_points, m); };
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
                                     normal_angle, tables, scratch, out, given),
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
  CollocationCompression& compression = solution.collocation_compression;
  compression.used = false;
  if (compression.wanted) {
    const CollocationPoints points = collocation_points(solution.model, solution.normal_angle);
    const std::vector<NodeSum> sums =
        far_field_sums(solution.model, points, solution.charge_density, solution.tables, compression, threads);
    const MaximumStress maximum =
        evaluate_collocation_nodes(solution.model, solution.charge_density, solution.model.external_field,
                                   solution.normal_angle, solution.tables, scratch, out, threads, &points, sums);
    solution.max_stress_node = maximum.node;
    solution.max_stress_phase = maximum.phase;
    check_against_direct_sums(solution, maximum.node, compression);
    return;
  }
  const MaximumStress maximum = evaluate_collocation_nodes(solution.model, solution.charge_density, solution.model.external_field,
                                                           solution.normal_angle, solution.tables, scratch, out,
                                                           threads);
  solution.max_stress_node = maximum.node;
  solution.max_stress_phase = maximum.phase;
}
