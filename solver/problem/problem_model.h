// The in-memory description of one field problem: run settings, boundaries
// with kind, materials and potentials, and the discretized contours.
//
// Plain parallel arrays. Indices: boundaries b from 0 in file order, nodes i
// from 0 over the whole problem; element i starts at node i (see
// element_end for where it ends); junction j of a boundary is the end of its
// segment j. Coordinates in metres, angles in radians, resistivities in
// Ohm.m (volume) and Ohm (surface). Arrays grow while the problem is read,
// so no problem size is a limit of the model.
#pragma once

#include <cassert>
#include <cstddef>
#include <vector>

#include "solver/base/complex.h"

// A straight element's parameter is its r coordinate when its direction
// angle is within this (radians) of 0, its z coordinate when within this of
// pi/2, and otherwise its z coordinate with r following the slope. Lines of
// kind 1 and 2 carry these angles exactly; the discretization makes every
// other line either one of them or an angled line sloped by more than
// axis_parallel_slope, so an angled line is never taken for one along r.
inline constexpr double axis_parallel_angle = 1e-9;
// A line whose rise is below this fraction of its run (or whose run is below
// this fraction of its rise) is the line parallel to that axis: the
// difference is below the resolution of the coordinates it is placed by.
inline constexpr double axis_parallel_slope = 1e-6;
// Nodes of two boundaries closer than this fraction of the shortest element
// at the node are one place (an interface ending on a conductor: a triple
// point). Relative to the elements, a thin coating's nodes stay apart from
// its conductor's however thin it is drawn.
inline constexpr double same_place_fraction = 1e-3;

// The a.c. formulation divides by the angular frequency: a frequency read as
// 0 is stored as this smallest one (the d.c. limit).
inline constexpr double smallest_frequency = 1e-6;
// Hz: a stored frequency below this is such a stored zero, and the stresses
// of the tables keep the sign of a d.c. field.
inline constexpr double stored_zero_frequency_limit = 1.1e-6;
// Hz: above this an a.c. field is shown at a time instant that the options
// ask for; below it the field is shown as the d.c. one.
inline constexpr double time_angle_frequency_limit = 1e-4;

// The kinds a problem is made of. The values are those of the problem file.
enum class FieldType : int {
  dc = 0,             // static or d.c. field: real potentials and charges
  ac_capacitive = 1,  // a.c., permittivities only: phasors
  ac_resistive = 2,   // a.c. with volume and surface resistivities: complex admittivities
};
enum class Geometry : int {
  planar = 0,        // (x, y), per metre of depth; the file's every value but 1
  axisymmetric = 1,  // (r, z), rings about the z axis
};
enum class BoundaryKind : int {
  known_potential = 1,  // a conductor at a given potential
  interface = 2,        // between two dielectrics
  floating = 3,         // a conductor of unknown potential and no net charge
};
enum class ElementKind : int {
  straight = 1,
  arc = 2,  // of an ellipse (a circle when both semi-axes agree)
};

// How a conductor node's result arrays meet its faces (from the map of
// regions): the result arrays' side 1 is always a face that touches a medium.
enum class ConductorFace : unsigned char {
  normal_side = 0,  // the normal's side touches the medium, the other the metal
  reversed = 1,     // the normal's side is the metal: the normal is turned round
  two_faced = 2,    // a medium on both faces (a sheet): side 2 holds the other face
};

// Returns true for either a.c. field type (phasor potentials and charges).
inline bool is_ac(FieldType type) { return type != FieldType::dc; }
// Returns the name of a boundary kind in the echo and the listings
// ("Known_Potential_Conductor_Boundary" ...).
const char* boundary_kind_name(BoundaryKind kind);
// Returns true for the conductors: known and floating potential.
inline bool is_conductor(BoundaryKind kind) { return kind != BoundaryKind::interface; }

struct ProblemModel {
  // ---- scalars ----
  FieldType field_type = FieldType::dc;
  Geometry geometry = Geometry::planar;
  int use_stored_results = 0;  // 1: take charges and node results from the files of an earlier run
  double external_field = 0.0; // uniform external field along z, V/m
  double frequency = 50.0;     // Hz
  int last_boundary = -1;      // number of boundaries - 1
  int last_node = -1;          // number of nodes - 1
  // m: the larger side of the box that holds every node. Geometric
  // tolerances are fractions of it, so that results do not depend on the
  // unit of length. The reader sets it; 1 for a model built by hand.
  double size = 1.0;
  // Every segment's element count is multiplied by this while reading (set
  // before the reader runs; 2 gives the refined mesh of the error estimate).
  int element_count_factor = 1;

  // ---- per boundary b ----
  std::vector<BoundaryKind> boundary_type;
  std::vector<int> boundary_closed;     // 1 closed contour, 0 open
  std::vector<int> segment_count;       // segments of the contour
  std::vector<int> boundary_elements;   // elements of the boundary (reader and contour file)
  std::vector<int> last_junction;       // index of the boundary's last junction (-1: none)
  std::vector<Complex> known_potential; // V, conductors of type 1
  std::vector<double> permittivity1;     // relative, dielectric 1 (right-hand side, the normal's side)
  std::vector<double> permittivity2;     // relative, dielectric 2 (left-hand side)
  std::vector<double> permittivity_ratio;// permittivity1 / permittivity2
  // 3 entries per boundary: [3b] first node, [3b+1] last element, [3b+2] last node.
  std::vector<int> boundary_node_range;

  // ---- per boundary b and junction j ----
  std::vector<std::vector<int>> junction_element;   // last element of segment j
  std::vector<std::vector<int>> junction_node;      // node where segment j ends
  std::vector<std::vector<double>> junction_param;   // end parameter of segment j in its own terms

  // ---- per node i / element i ----
  std::vector<double> node_r;            // m, r (planar x)
  std::vector<double> node_z;            // m, z (planar y)
  std::vector<double> node_param;        // parameter of the node on the segment that starts at it
  std::vector<ElementKind> element_type;
  std::vector<double> element_rc;        // elliptic: r of the ellipse centre
  std::vector<double> element_angle;     // straight: direction angle (rad) from the r axis
  std::vector<double> element_zc;        // elliptic: z of the centre
  std::vector<double> element_a;         // elliptic: semi-axis along r
  std::vector<double> element_b;         // elliptic: semi-axis along z
  std::vector<double> sur_rho;           // Ohm, surface resistivity of the element's segment
  // Volume resistivities (Ohm.m) of dielectric 1 and 2: per boundary as read,
  // per node once the iteration-inputs stage has spread them.
  std::vector<double> vol_rho1;
  std::vector<double> vol_rho2;
  // Per node, from the map of regions; empty until it is built (every
  // conductor then counts as facing the medium on its normal's side).
  std::vector<ConductorFace> conductor_face;
};

// Returns the face rule of a node (0-based): normal_side where no map is set.
inline ConductorFace conductor_face_of(const ProblemModel& m, int node) {
  return node >= 0 && std::size_t(node) < m.conductor_face.size() ? m.conductor_face[std::size_t(node)]
                                                                   : ConductorFace::normal_side;
}

// Grows every per-boundary array (and the junction tables' rows) while the
// problem is read. Existing entries are kept, new ones are zero.
//
// Inputs:
//   b  boundary index, 0-based, that must become valid
// Outputs:
//   model  per-boundary arrays of at least b + 1 entries
//          (boundary_node_range 3 (b + 1)); never shrunk
void ensure_boundary_capacity(ProblemModel& model, int b);

// Grows junction row b (and the per-boundary arrays, as
// ensure_boundary_capacity) so that junction index j is valid.
//
// Inputs:
//   b  boundary index, 0-based
//   j  junction index within it, 0-based
void ensure_junction_capacity(ProblemModel& model, int b, int j);

// Grows every per-node array so that node index i is valid; existing entries
// are kept, new ones are zero.
//
// Inputs:
//   i  node index, 0-based
void ensure_node_capacity(ProblemModel& model, int i);

// Sets the sizes every later stage relies on, once the problem is read.
//
// Outputs:
//   model  per node last_node + 5 entries (index last_node + 1 is the
//          right-hand-side column of the system, + 2 and + 3 are evaluation
//          slots for free points); per boundary last_boundary + 2 entries
//          (boundary_node_range three times that); vol_rho1/2 the larger of
//          the two, since they are per boundary until spread to the nodes
void resize_after_reading(ProblemModel& model);

struct ElementEnd {
  int node = 0;       // end node: i + 1, or the first node for the closing element of a closed boundary
  double param = 0.0; // end parameter: the junction parameter where element i ends a segment (the closing
                      // element of a closed contour included), else node_param[node]
};

// Where an element ends. Shared by every stage that needs an element's
// extent; the junctions are found by bisection, so a stage that asks for
// every element stays linear in the nodes.
//
// Inputs:
//   model    the discretized model
//   element  element index, 0-based; element + 1 within the node arrays
//            unless it closes a closed boundary
// Returns the end node (0-based) and end parameter (m, or rad for an arc).
ElementEnd element_end(const ProblemModel& model, int element);

// The boundary that holds a node, by bisection over the boundaries'
// consecutive node ranges.
//
// Inputs:
//   node  node index, 0-based
// Returns the boundary index, 0-based, or -1 for a node of no boundary (an
// evaluation slot, or before any boundary is placed).
int boundary_of_node(const ProblemModel& model, int node);

// Boundary b's nodes are first_node..last_node and its elements
// first_node..last_element: an open contour has one node more than it has
// elements, a closed one's last element ends at its first node. Each returns
// the 0-based node or element index; b is a boundary index, 0-based, within
// the table (set_boundary_range has placed it).
inline int boundary_first_node(const ProblemModel& m, int b) {
  assert(b >= 0 && 3 * std::size_t(b) + 2 < m.boundary_node_range.size());
  return m.boundary_node_range[3 * std::size_t(b)];
}
inline int boundary_last_element(const ProblemModel& m, int b) {
  assert(b >= 0 && 3 * std::size_t(b) + 2 < m.boundary_node_range.size());
  return m.boundary_node_range[3 * std::size_t(b) + 1];
}
inline int boundary_last_node(const ProblemModel& m, int b) {
  assert(b >= 0 && 3 * std::size_t(b) + 2 < m.boundary_node_range.size());
  return m.boundary_node_range[3 * std::size_t(b) + 2];
}
// Returns true when boundary b (0-based) is a closed contour.
inline bool boundary_is_closed(const ProblemModel& m, int b) {
  assert(b >= 0 && std::size_t(b) < m.boundary_closed.size());
  return m.boundary_closed[b] == 1;
}
// Records where boundary b's nodes and elements lie (the reader's job).
//
// Inputs:
//   b             boundary index, 0-based, within boundary_node_range
//   first_node    its first node (and first element), 0-based
//   last_element  its last element, first_node - 1 <= last_element <= last_node
//   last_node     its last node
void set_boundary_range(ProblemModel& m, int b, int first_node, int last_element, int last_node);

// The junctions of a boundary that are in use: the ends of its segments
// where the next one starts (a closed contour's last segment ends at a
// junction too).
//
// Inputs:
//   b  boundary index, 0-based (any value is accepted)
// Returns the count: junction j's tables are junction_element[b][j],
// junction_node[b][j] and junction_param[b][j] for j below it. 0 for a
// boundary without junctions, or beyond the tables.
int junction_count(const ProblemModel& m, int b);

// Returns true when node (0-based) is a junction of some boundary: a corner
// where two segments meet.
bool is_junction_node(const ProblemModel& m, int node);
