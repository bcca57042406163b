// Potential and field coefficients of one element of linearly varying surface
// charge, together with its negative image mirrored in the ground plane
// z = 0 (planar: y = 0).
//
// The element S -> E carries density 1 at S and 0 at E (the "S" coefficient)
// or 0 at S and 1 at E (the "E" coefficient). Densities are surface charge
// density over eps0, so coefficient times density is a potential (V) or a
// field (V/m) directly. Planar: line charges per unit depth; axisymmetric:
// rings about the z axis (complete elliptic integrals).
//
// The kernels are pure: they read the model and the tables and write
// nothing, allocate nothing, so any number of them may run at once. Two
// preparations are the caller's:
//  - prepare_kernel_geometry(model) once before the first kernel call of a
//    run (it fixes the direction angle of angled junction elements);
//  - in axisymmetric geometry, a field point with r < 0 stands for the axis:
//    the caller moves it to r = 0 (the kernels evaluate such a point at
//    r = 0 as well, but do not write the clamped value back anywhere).
// In planar geometry x is an ordinary coordinate: negative x is evaluated as
// given and the sources are never clamped.
#pragma once

#include <span>
#include <vector>

#include "solver/numerics/constant_tables.h"
#include "solver/problem/element_geometry.h"
#include "solver/problem/problem_model.h"

// Potential coefficients: V at the field point per V/m of density over
// eps0 at a node, that is m.
struct PotentialCoefficients {
  double c_s = 0.0;  // unit density at the start node S
  double c_e = 0.0;  // unit density at the end node E
};

// Field coefficients: V/m at the field point per V/m of density over eps0
// at a node (dimensionless).
struct FieldCoefficients {
  double a_s = 0.0;  // r (planar x) component, unit density at S
  double a_e = 0.0;  // r (planar x) component, unit density at E
  double b_s = 0.0;  // z (planar y) component, unit density at S
  double b_e = 0.0;  // z (planar y) component, unit density at E
};

// Integration modes of the field kernel: how many sub-intervals of 16 Gauss
// points the element is split into (for field points close to it).
inline constexpr int integration_mode_fine = 5;    // 150 sub-intervals
inline constexpr int integration_mode_medium = 4;  // 30 sub-intervals
// Any other mode (the callers pass 0, 2 or 3) integrates on one interval.

// The potential at a field point due to one element of unit density at
// either end, and its image.
//
// Inputs:
//   model     the element and node arrays and model.geometry
//   r_p, z_p  field point, m (axisymmetric r_p < 0 is evaluated at 0)
//   s, e      the element from node s to node e (e from element_end: s + 1,
//             or the first node for the closing element of a closed
//             boundary), 0..last_node
//   tables    Gauss rules (and element rules, if stored)
// Returns c_s and c_e (m, see PotentialCoefficients); bit for bit the
//   element's entry of element_row.
PotentialCoefficients potential_kernel(const ProblemModel& model, double r_p, double z_p, int s, int e,
                                       const ConstantTables& tables);

// The same for the field: the r and z components at the field point.
//
// Inputs: as potential_kernel, and
//   integration_mode  integration_mode_fine or _medium to subdivide (a field
//                     point close to the element), any other value for one
//                     interval
// Returns a_s, a_e (r; 0 on the axis of an axisymmetric problem) and b_s,
//   b_e (z), dimensionless (see FieldCoefficients).
FieldCoefficients field_kernel(const ProblemModel& model, double r_p, double z_p, int s, int e,
                               const ConstantTables& tables, int integration_mode);

// Both kernels of one element at one field point.
struct ElementCoefficients {
  PotentialCoefficients potential;
  FieldCoefficients field;
};
// Both kernels at once, bit for bit the values of potential_kernel and
// field_kernel called one after the other (the two share their source
// points, distances and elliptic integrals).
//
// Inputs: as field_kernel.
// Returns the potential and the field coefficients.
ElementCoefficients element_kernels(const ProblemModel& model, double r_p, double z_p, int s, int e,
                                    const ConstantTables& tables, int integration_mode);

// One element of a row: start node s, end node e (as element_end gives it)
// and its integration mode.
struct RowElement {
  int s = 0;
  int e = 0;
  int mode = 0;
};
// Every element of the model in the order of for_each_element, mode 0: the
// list a row passes to element_row.
//
// Inputs:
//   model  the boundaries' node ranges
// Returns one RowElement per element (last_node + 1 of them when every
//   contour is closed, one fewer per open contour).
std::vector<RowElement> row_elements(const ProblemModel& model);

// Which coefficients a row evaluation forms; the others are left zero.
enum class KernelSet { potential, field, both };

// The instruction set a row's batches are worked with: the x86-64 baseline
// (four lanes, two per instruction), AVX2 (four lanes) or AVX-512 (eight),
// or the fastest the processor has (picked once, when first asked). Every
// path gives the same bits. eight_lanes_portable is the AVX-512 path's own
// eight-lane loops in the baseline instruction set: several times slower
// than any other and never picked, it lets a processor without AVX-512
// check those loops (their batching, padding and stores), whose arithmetic
// is the same on every instruction set.
enum class LanePath { portable, avx2, avx512, fastest, eight_lanes_portable };

// Whether this processor (and build) has the path.
//
// Inputs:
//   path  the path
// Returns true for portable, eight_lanes_portable and fastest always, for
//   avx2 and avx512 where the processor runs them.
bool lane_path_available(LanePath path);

// The coefficients of many elements at one field point. Each value is bit
// for bit what potential_kernel, field_kernel or element_kernels gives for
// that element alone: the elements are worked eight at a time, one per
// vector lane, and a lane's arithmetic does not depend on the other lanes. This is
// the form every stage should call: one field point, the whole row.
// Per element the rule is chosen by the distance from its middle: graded
// where the field point is an end node, 16 points near, 8 points beyond 4
// element lengths, 4 points farther still (see ElementRule); a field on
// sub-intervals where the element's mode asks for it.
//
// Inputs:
//   model     the element and node arrays and model.geometry
//   r_p, z_p  field point, m (axisymmetric r_p < 0 is evaluated at 0)
//   elements  start node, end node (0..last_node) and integration mode of
//             each element
//   tables    Gauss rules; a listed element's stored rule is used where it
//             has one, otherwise its rule is formed here (the same values)
//   set       which coefficients to form; the others are left zero
//   path      the instruction set (the tests compare them); a path the
//             processor lacks is worked by the fastest it has
// Outputs:
//   out       out[k] for elements[k]; out.size() >= elements.size()
void element_row(const ProblemModel& model, double r_p, double z_p, std::span<const RowElement> elements,
                 const ConstantTables& tables, KernelSet set, std::span<ElementCoefficients> out,
                 LanePath path = LanePath::fastest);

// The finite value that the rule of an element one of whose ends is the
// field point gives the divergent part of its tangential field there: the
// integral of ds / s along the element, s the distance from that end,
// comes out as this number whatever the element's length (the true value
// diverges; only differences between elements mean something). The
// collocation evaluation measures the tangential field against it.
//
// Inputs:
//   tables  the Gauss rules
// Returns the number (dimensionless).
double graded_rule_finite_part(const ConstantTables& tables);

// Stores the plain rules of every element of `model` in
// tables.element_rules (per element: 16, 8 and 4 source points, weights,
// parameter range, middle and length; see ElementRule), so that the kernels
// need not form them again for every field point. Run it after
// prepare_kernel_geometry, whenever the geometry of the problem is final;
// the kernels give the same values with or without it.
//
// Inputs:
//   model   the problem, kernel geometry prepared
// Outputs:
//   tables  element_rules replaced: last_node + 1 entries, indexed by start
//           node; an entry no element starts at stays not stored
void prepare_element_rules(const ProblemModel& model, ConstantTables& tables);
