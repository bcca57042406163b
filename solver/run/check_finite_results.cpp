/*
 * Stops a run with a RunError as soon as a computed value is infinite or not a number. The checks
 * cover charge densities, the node potentials and fields, and a boundary's integrated charge. The
 * two node checks go through the nodes in ascending order and report the first bad one through
 * refuse, which looks up its boundary.
 */
#include "solver/run/check_finite_results.h"

#include <cmath>
#include <string>

#include "solver/evaluation/phasor_helpers.h"
#include "solver/base/run_error.h"

namespace {

bool finite(Complex v) { return std::isfinite(v.re) && std::isfinite(v.im); }

// The message gives the node 0-based but the boundary 1-based; a node of no boundary would show as
// boundary 0.
[[noreturn]] void refuse(const ProblemModel& m, const std::string& quantity, int n) {
  throw RunError("\nError: the " + quantity + " at node " + std::to_string(n) + " (boundary " +
                 std::to_string(boundary_of_node(m, n) + 1) +
                 ") is not a finite number: the potentials, fields or stored values of this problem are "
                 "beyond double precision. No further results are written.\n");
}

}  // namespace

// Stops at the shorter of the node count and the span, so a short density array is checked as far
// as it goes.
void check_finite_densities(const ProblemModel& model, std::span<const Complex> density) {
  for (int n = 0; n <= model.last_node && n < static_cast<int>(density.size()); ++n)
    if (!finite(density[n])) refuse(model, "charge density", n);
}

// Indexes each result array without a bounds check, so all of them must already hold last_node + 1
// entries.
void check_finite_node_results(const RunState& run) {
  const ProblemModel& m = run.model;
  struct Quantity {
    const char* name;
    const std::vector<Complex>& values;
  };
  // The table refers to the run's vectors without copying them; its order decides which quantity
  // is named when several fail at one node.
  const Quantity quantities[] = {
      {"potential", run.node_potential},         {"field Er (side 1)", run.node_er1},
      {"field Ez (side 1)", run.node_ez1},        {"normal stress En (side 1)", run.node_en1},
      {"tangential stress Et (side 1)", run.node_et1}, {"field Er (side 2)", run.node_er2},
      {"field Ez (side 2)", run.node_ez2},        {"normal stress En (side 2)", run.node_en2},
      {"tangential stress Et (side 2)", run.node_et2},
  };
  for (int n = 0; n <= m.last_node; ++n) {
    // Two finite parts can still have an infinite magnitude: 1.5e308 in both gives about 2.1e308,
    // above the largest double of about 1.8e308.
    for (const Quantity& q : quantities)
      if (!finite(q.values[n])) refuse(m, q.name, n);
      else if (!std::isfinite(complex_abs(q.values[n]))) refuse(m, std::string("magnitude of the ") + q.name, n);
    // The resultant combines two components, so it can overflow although each passed alone.
    if (!std::isfinite(field_peak(run.node_er1[n], run.node_ez1[n]))) refuse(m, "resultant stress (side 1)", n);
    if (!std::isfinite(field_peak(run.node_er2[n], run.node_ez2[n]))) refuse(m, "resultant stress (side 2)", n);
  }
}

void check_finite_boundary_charge(int b, Complex charge) {
  if (!finite(charge))
    throw RunError("\nError: the integrated charge of boundary " + std::to_string(b + 1) +
                   " is not a finite number: the potentials, fields or stored values of this problem are "
                   "beyond double precision. No further results are written.\n");
}
