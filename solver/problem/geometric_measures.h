// Small geometric operations on points of the r-z (planar: x-y) plane and on
// the elements of a discretized problem. Double precision throughout;
// angles are in radians, lengths in metres.
#pragma once

#include <span>

#include "solver/problem/element_geometry.h"
#include "solver/problem/problem_model.h"

// Direction angle of the vector from point 2 to point 1. A component below
// axis_parallel_angle times the other snaps the vector onto the other's axis
// (a ratio, so the result does not depend on the unit of length).
//
// Inputs:
//   x1, y1  point 1, m
//   x2, y2  point 2, m
// Returns the angle, rad, in [0, 2 pi); coincident points give pi/2.
double direction_angle(double x1, double y1, double x2, double y2);

struct LineDistance {
  double distance = 0.0;  // m, distance of P from the infinite line through points 1 and 2
  double angle = 0.0;     // rad, in [0, pi]: angle at P between the directions to points 1 and 2
};

// Distance of P from the line through points 1 and 2, and the angle the two
// points subtend at P. Note the argument order: the three x coordinates
// first, then the three y coordinates.
//
// Inputs:
//   x1, x2, xp  x (r) of points 1, 2 and P, m
//   y1, y2, yp  y (z) of points 1, 2 and P, m
// Returns the distance (m) and the angle (rad, in [0, pi]). Coincident
// points 1 and 2 give a distance that is not a number.
LineDistance point_line_distance(double x1, double x2, double xp, double y1, double y2, double yp);

// The distance alone (m), as point_line_distance forms it; same arguments.
double line_distance(double x1, double x2, double xp, double y1, double y2, double yp);

// Distance within which a node of another boundary is at the same place as
// a node (an interface ending on a conductor).
//
// Inputs:
//   i      node index, 0-based
//   model  the discretized model
// Returns same_place_fraction of the shortest element that starts or ends at
// node i, m; 0 for a node of no boundary.
double same_place_reach(int i, const ProblemModel& model);

// Whether two nodes are one place: within the larger of their reaches, so
// that the answer does not depend on which of the two is asked first (an
// interface's short end element at a conductor's long one). Every test of a
// junction or a triple point asks this before anything asks on which side
// of a contour the other lies: a rounding puts a typed end to either side.
//
// Inputs:
//   i, j   node indices, 0-based
//   model  the discretized model
// Returns true when their distance is at most the larger same_place_reach.
bool same_place(int i, int j, const ProblemModel& model);

// Direction of the boundary normal at a node: to the right-hand side of the
// direction of travel, into dielectric 1. The direction of travel is read
// along the element that starts at the node, or the one that ends at a
// boundary's last node.
//
// Inputs:
//   node   node index, 0-based, at most last_node (node + 1 is read too
//          unless node is a boundary's last node)
//   model  the discretized model
// Returns the angle, rad, in (-pi, 2 pi]; the caller adds 2 pi to a negative
// result.
double node_normal_angle(int node, const ProblemModel& model);

struct SurfaceMeasures {
  // Planar: half the element length (m). Axisymmetric: half the surface of
  // revolution (m^2). Never negative.
  double half_area = 0.0;
  // Planar: the element length (m). Axisymmetric: integral of ds / (2 pi r)
  // (1/1). Times sur_rho (Ohm) gives the element's surface resistance.
  double resistance_factor = 0.0;
};

// Half surface and surface-resistance factor of an element, by Gauss-Legendre
// quadrature over the element's parameter interval (the junction parameter
// where the element ends a segment).
//
// Inputs:
//   element          element index, 0-based
//   end_node         its end node (element_end(model, element).node)
//   model            the discretized model; geometry decides the measures
//   gauss_weights    weights of the rule on [-1, 1], 16 entries
//   gauss_abscissas  its abscissas; gauss_weights[k] belongs to gauss_abscissas[k]
// Returns the half surface (m planar, m^2 axisymmetric) and the resistance
// factor (see SurfaceMeasures).
SurfaceMeasures element_surface_measures(int element, int end_node, const ProblemModel& model,
                                         std::span<const double> gauss_weights,
                                         std::span<const double> gauss_abscissas);
