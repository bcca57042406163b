// Small geometric operations on points of the r-z (planar: x-y) plane and on
// the elements of a discretized problem. Inputs and results are single
// precision, the arithmetic in between is double; angles are in radians,
// lengths in metres.
#pragma once

#include <span>

#include "solver/problem/problem_model.h"

// Direction angle, in [0, 2 pi), of the vector from point 2 (x2, y2) to
// point 1 (x1, y1). Components closer than 1e-6 to an axis snap onto it;
// coincident points give pi/2.
double direction_angle(double x1, double y1, double x2, double y2);

struct LineDistance {
  double distance = 0.0;  // m, distance of P from the infinite line through points 1 and 2
  double angle = 0.0;     // rad, in [0, pi]: angle at P between the directions to points 1 and 2
};

// Distance of P = (xp, yp) from the line through (x1, y1) and (x2, y2), and
// the angle the two points subtend at P. Note the argument order: the three
// x coordinates first, then the three y coordinates.
LineDistance point_line_distance(double x1, double x2, double xp, double y1, double y2, double yp);

// The distance alone (m), as point_line_distance forms it.
double line_distance(double x1, double x2, double xp, double y1, double y2, double yp);

// Length (m, never negative) of element i: the chord for a straight element,
// the share of the ellipse's approximate circumference for an arc.
double element_length(int element, const ProblemModel& model);

// Distance within which a node of another boundary is at the same place as
// node i: same_place_fraction of the shortest element that starts or ends
// at i.
double same_place_reach(int i, const ProblemModel& model);

// Direction (rad, in (-pi, 2 pi]) of the boundary normal at node i: to the
// right-hand side of the direction of travel, into dielectric 1. The caller
// adds 2 pi to a negative result.
double node_normal_angle(int node, const ProblemModel& model);

struct SurfaceMeasures {
  // Planar: half the element length (m). Axisymmetric: half the surface of
  // revolution (m^2). Never negative.
  double half_area = 0.0;
  // Planar: the element length (m). Axisymmetric: integral of ds / (2 pi r)
  // (1/1). Times sur_rho (Ohm) gives the element's surface resistance.
  double resistance_factor = 0.0;
};

// Half surface and surface-resistance factor of element i whose end node is
// end_node (from element_end), by 16-point Gauss-Legendre quadrature over the
// element's parameter interval. gauss_weights[k] belongs to
// gauss_abscissas[k] (k = 0..15, the rule on [-1, 1]). Uses model.geometry.
SurfaceMeasures element_surface_measures(int element, int end_node, const ProblemModel& model,
                                         std::span<const double> gauss_weights,
                                         std::span<const double> gauss_abscissas);
