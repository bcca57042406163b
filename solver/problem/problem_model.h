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

#include <vector>

#include "solver/numerics/complex.h"

struct ProblemModel {
  // ---- scalars ----
  int field_type = 0;          // 0 d.c./static (real), 1 a.c. capacitive, 2 a.c. capacitive-resistive
  int geometry = 0;            // 1 axisymmetric (r, z); anything else planar (x, y)
  int use_stored_results = 0;  // 1: take charges and node results from the files of an earlier run
  float external_field = 0.0f; // uniform external field along z, V/m
  float frequency = 50.0f;     // Hz
  int last_boundary = -1;      // number of boundaries - 1
  int last_node = -1;          // number of nodes - 1

  // ---- per boundary b ----
  std::vector<int> boundary_type;       // 1 known potential, 2 dielectric interface, 3 floating
  std::vector<int> boundary_closed;     // 1 closed contour, 0 open
  std::vector<int> segment_count;       // segments of the contour
  std::vector<int> boundary_elements;   // elements of the boundary (reader and contour file)
  std::vector<int> last_junction;       // index of the boundary's last junction (-1: none)
  std::vector<Complex> known_potential; // V, conductors of type 1
  std::vector<float> permittivity1;     // relative, dielectric 1 (right-hand side, the normal's side)
  std::vector<float> permittivity2;     // relative, dielectric 2 (left-hand side)
  std::vector<float> permittivity_ratio;// permittivity1 / permittivity2
  // 3 entries per boundary: [3b] first node, [3b+1] last element, [3b+2] last node.
  std::vector<int> boundary_node_range;

  // ---- per boundary b and junction j ----
  std::vector<std::vector<int>> junction_element;   // last element of segment j
  std::vector<std::vector<int>> junction_node;      // node where segment j ends
  std::vector<std::vector<float>> junction_param;   // end parameter of segment j in its own terms

  // ---- per node i / element i ----
  std::vector<float> node_r;            // m, r (planar x)
  std::vector<float> node_z;            // m, z (planar y)
  std::vector<float> node_param;        // parameter of the node on the segment that starts at it
  std::vector<int> element_type;        // 1 straight, 2 elliptic arc
  std::vector<float> element_rc;        // elliptic: r of the ellipse centre
  std::vector<float> element_angle_zc;  // straight: direction angle (rad); elliptic: z of the centre
  std::vector<float> element_a;         // elliptic: semi-axis along r
  std::vector<float> element_b;         // elliptic: semi-axis along z
  std::vector<float> sur_rho;           // Ohm, surface resistivity of the element's segment
  // Volume resistivities (Ohm.m) of dielectric 1 and 2: per boundary as read,
  // per node once the iteration-inputs stage has spread them.
  std::vector<float> vol_rho1;
  std::vector<float> vol_rho2;
};

// Grows every per-boundary array (and the junction tables' rows) so that
// boundary index b is valid. Existing entries are kept, new ones are zero.
void ensure_boundary_capacity(ProblemModel& model, int b);
// Grows junction row b so that junction index j is valid.
void ensure_junction_capacity(ProblemModel& model, int b, int j);
// Grows every per-node array so that node index i is valid.
void ensure_node_capacity(ProblemModel& model, int i);

// The sizes every later stage relies on, set once the problem is read: per
// node last_node + 5 entries (index last_node + 1 is the right-hand-side
// column of the system, + 2 and + 3 are evaluation slots for free points),
// per boundary last_boundary + 2 entries.
void resize_after_reading(ProblemModel& model);

struct ElementEnd {
  int node = 0;       // end node: i + 1, or the first node for the closing element of a closed boundary
  float param = 0.0f; // end parameter: the junction parameter where element i ends a segment, else node_param[node]
};

// Where element i ends. Shared by every stage that needs an element's extent.
ElementEnd element_end(const ProblemModel& model, int element);

// Boundary that holds node i, or -1.
int boundary_of_node(const ProblemModel& model, int node);
