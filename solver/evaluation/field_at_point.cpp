#include "solver/evaluation/field_at_point.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <vector>

#include "solver/base/physical_constants.h"
#include "solver/evaluation/phasor_helpers.h"
#include "solver/numerics/coefficient_kernels.h"
#include "solver/base/worker_threads.h"
#include "solver/problem/element_geometry.h"
#include "solver/problem/geometric_measures.h"
#include "solver/evaluation/solution.h"

namespace {

// The field kernel's mode for one interval (a free point).
constexpr int single_interval_mode = 3;
// Listed elements closer than these multiples of their reach (a fraction of
// their length, see LocateTable) are integrated on 150 and 30 sub-intervals:
// the kernel's integrand peaks sharply under a point that nearly touches the
// element. The 16-point rule over an interval of half-length h errs by about
// rho^-32, rho = d/h + sqrt(1 + (d/h)^2) for a point at distance d: beyond
// half an element from it one interval is good to 1e-11 of the element's
// share; 30 sub-intervals are as good down to 2 % of the element, 150 down
// to 0.4 %. A point within the reach itself is integrated finely too: it is
// a free point only where a caller asks for one (the collocation evaluation
// just off a corner).
constexpr double finest_reach = 20.0;   // 2 % of the element
constexpr double finer_reach = 500.0;   // half the element
// Below this magnitude (V/m) there is no external field.
constexpr double no_external_field = 0.0;
// Each thread of a shared-out free-point sum gets at least this many
// elements: the start and end of a team cost about as much as summing them.
constexpr int elements_per_thread = 250;
// And a lone point is shared by at most this many threads: a team meets for
// every point, and on a busy machine a large team waits for its slowest
// member far longer than it gains.
constexpr int most_threads_per_point = 4;

struct Point {
  double r = 0.0;
  double z = 0.0;
};

double distance(Point p, double r, double z) {
  const double dr = double(p.r) - double(r);
  const double dz = double(p.z) - double(z);
  return std::sqrt(dr * dr + dz * dz);
}

// Boundary whose elements (first node to last element) include element s.
int boundary_of_element(const ProblemModel& model, int s) {
  for (int b = 0; b <= model.last_boundary; ++b)
    if (s >= boundary_first_node(model, b) && s <= boundary_last_element(model, b)) return b;
  return -1;
}

// Distance of p from element s (start s, end e): from the straight line, or
// from the arc's point on the ray from the centre through p.
double distance_from_element(const ProblemModel& model, int s, int e, Point p) {
  switch (model.element_type[s]) {
    case ElementKind::straight:
      return point_line_distance(model.node_r[s], model.node_r[e], p.r, model.node_z[s], model.node_z[e], p.z)
          .distance;
    case ElementKind::arc: {
      const ElementPoint on = element_point(model, s, element_parameter_of_point(model, s, p.r, p.z));
      return distance(p, on.r, on.z);
    }
  }
  return 0.0;
}

// Interpolation parameter of p along element q (end node rn): 0 at q, 1 at rn.
double element_fraction(const ProblemModel& model, int q, int rn, Point p) {
  switch (model.element_type[q]) {
    case ElementKind::straight: {
      const double dr = double(model.node_r[rn]) - double(model.node_r[q]);
      const double dz = double(model.node_z[rn]) - double(model.node_z[q]);
      // Measured along the coordinate that changes more: the other one may
      // change by little more than its rounding (a line sloped by 1e-6).
      if (std::fabs(dr) >= std::fabs(dz)) return dr == 0.0 ? 0.0 : (double(p.r) - double(model.node_r[q])) / dr;
      return (double(p.z) - double(model.node_z[q])) / dz;
    }
    case ElementKind::arc: {
      // Along the arc's own range of parameters, the point's parameter in
      // the same turn.
      const ParameterRange range = element_range(model, q);
      if (range.t1 == range.t0) return 0.0;
      return (element_parameter_of_point(model, q, p.r, p.z) - range.t0) / (range.t1 - range.t0);
    }
  }
  return 0.0;
}

Complex blend(std::span<const Complex> values, int q, int rn, double t) {
  return complex_add(complex_scale(values[q], 1.0 - t), complex_scale(values[rn], t));
}

// The entry of element s in the table, -1 when it is not listed.
int listed_entry(const LocateTable& table, const NearElements& near, int s) {
  for (int k = 0; k <= near.last_listed; ++k)
    if (table.start_node[k] == s) return k;
  return -1;
}

}  // namespace

namespace {

// The integration mode of element s -> e at a free point: listed elements
// close to the point are integrated on sub-intervals.
int free_point_mode(const ProblemModel& model, Point p, int s, int e, const NearElements& near,
                    const LocateTable& listed) {
  int mode = single_interval_mode;
  const int k = near.last_listed >= 0 ? listed_entry(listed, near, s) : -1;
  if (k >= 0) {
    const double reach = listed.reach[std::size_t(k)];
    const double d = distance_from_element(model, s, e, p);
    if (within_tolerance(d, finest_reach * reach)) mode = integration_mode_fine;
    else if (within_tolerance(d, finer_reach * reach)) mode = integration_mode_medium;
  }
  return mode;
}

}  // namespace

int free_point_integration_mode(const ProblemModel& model, double r, double z, int s, int e, const NearElements& near,
                                const LocateTable& listed) {
  return free_point_mode(model, Point{r, z}, s, e, near, listed);
}

PointField free_point_field(const ProblemModel& model, double r, double z, std::span<const Complex> charge_density,
                            const ConstantTables& tables, const NearElements& near, const LocateTable& listed,
                            int threads) {
  assert(std::size_t(model.last_node + 1) <= charge_density.size());
  assert(near.last_listed < static_cast<int>(listed.start_node.size()));
  PointField result;
  // In axisymmetric geometry no field point lies left of the axis of
  // rotation: it is evaluated on the axis. Planar x is an ordinary coordinate.
  const bool left_of_axis = model.geometry == Geometry::axisymmetric && r < 0.0;
  const Point p{left_of_axis ? 0.0 : r, z};
  result.r = p.r;
  result.z = p.z;
  std::vector<RowElement> elements = row_elements(model);
  for (RowElement& el : elements) el.mode = free_point_mode(model, p, el.s, el.e, near, listed);
  std::vector<ElementCoefficients> coefficients(elements.size());
  const int count = static_cast<int>(elements.size());
  const int team = std::min({worker_threads(threads), count / elements_per_thread, most_threads_per_point});
  if (team <= 1) {
    element_row(model, p.r, p.z, elements, tables, KernelSet::both, coefficients);
  } else {
    // The elements in one stretch per member of the team; a coefficient does
    // not depend on the others worked with it, so neither does the sum below.
#pragma omp parallel for schedule(static) num_threads(team)
    for (int stretch = 0; stretch < team; ++stretch) {
      const std::size_t first = std::size_t(count) * std::size_t(stretch) / std::size_t(team);
      const std::size_t last = std::size_t(count) * std::size_t(stretch + 1) / std::size_t(team);
      element_row(model, p.r, p.z, std::span(elements).subspan(first, last - first), tables, KernelSet::both,
                  std::span(coefficients).subspan(first, last - first));
    }
  }
  // Added in element order.
  for (std::size_t k = 0; k < elements.size(); ++k) {
    const PotentialCoefficients& c = coefficients[k].potential;
    const FieldCoefficients& f = coefficients[k].field;
    const Complex qs = charge_density[elements[k].s], qe = charge_density[elements[k].e];
    result.potential =
        complex_add(result.potential, complex_add(complex_scale(qs, c.c_s), complex_scale(qe, c.c_e)));
    result.er1 = complex_add(result.er1, complex_add(complex_scale(qs, f.a_s), complex_scale(qe, f.a_e)));
    result.ez1 = complex_add(result.ez1, complex_add(complex_scale(qs, f.b_s), complex_scale(qe, f.b_e)));
  }
  const double e0 = model.external_field;
  if (std::fabs(e0) > no_external_field) {
    result.potential = complex_sub_real(result.potential, double(p.z) * e0);
    result.ez1 = complex_add_real(result.ez1, e0);
  }
  result.peak1 = field_peak(result.er1, result.ez1);
  return result;
}

PointField field_at_point(const ProblemModel& model, double r, double z, std::span<const Complex> charge_density,
                          const NodeResultsView& node_results, const ConstantTables& tables, LocateTable& scratch,
                          int threads) {
  const NearElements near = find_near_elements(model, r, z, scratch);
  const Point p{r, z};

  PointField result;
  result.r = r;
  result.z = z;
  // The stored results of a node (or a blend of two) carry both sides on an
  // interface; on a conductor only side 1 is meaningful.
  const auto fill_sides = [&](int b, auto value) {
    result.potential = value(node_results.potential);
    result.er1 = value(node_results.er1);
    result.ez1 = value(node_results.ez1);
    result.peak1 = field_peak(result.er1, result.ez1);
    if (model.boundary_type[b] == BoundaryKind::interface) {
      result.on_interface = 1;
      result.er2 = value(node_results.er2);
      result.ez2 = value(node_results.ez2);
      result.peak2 = field_peak(result.er2, result.ez2);
    }
  };

  // The point at a node: within same_place_fraction of the shorter element
  // that meets there.
  for (int k = 0; k <= near.last_listed; ++k) {
    const int s = scratch.start_node[k], e = scratch.end_node[k];
    const int b = boundary_of_element(model, s);
    int hit = -1;
    if (within_tolerance(distance(p, model.node_r[s], model.node_z[s]), same_place_reach(s, model))) hit = s;
    else if (within_tolerance(distance(p, model.node_r[e], model.node_z[e]), same_place_reach(e, model))) hit = e;
    if (hit >= 0 && b >= 0) {
      fill_sides(b, [hit](std::span<const Complex> v) { return v[hit]; });
      return result;
    }
  }
  // The point on an element between its nodes.
  for (int k = 0; k <= near.last_listed; ++k) {
    const int q = scratch.start_node[k], rn = scratch.end_node[k];
    const int b = boundary_of_element(model, q);
    if (b < 0 || !within_tolerance(distance_from_element(model, q, rn, p), scratch.reach[std::size_t(k)])) continue;
    const double t = element_fraction(model, q, rn, p);
    fill_sides(b, [q, rn, t](std::span<const Complex> v) { return blend(v, q, rn, t); });
    return result;
  }
  return free_point_field(model, r, z, charge_density, tables, near, scratch, threads);
}

PointField field_at_point(const Solution& solution, double r, double z, LocateTable& scratch) {
  return field_at_point(solution, r, z, scratch, 1);
}

PointField field_at_point(const Solution& solution, double r, double z, LocateTable& scratch, int threads) {
  const NodeResultsView stored{solution.node_potential, solution.node_er1, solution.node_ez1, solution.node_er2, solution.node_ez2};
  return field_at_point(solution.model, r, z, solution.charge_density, stored, solution.tables, scratch, threads);
}
