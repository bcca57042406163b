// The geometry of one element: its parameter range, the point and the arc
// length per unit parameter at a parameter, its length, its tangent and its
// normal, and whether two elements meet smoothly at a junction.
//
// Every layer asks here: each operation that depends on the kind of an
// element is one switch over ElementKind without a default, so that a new
// kind is named by the compiler (-Wswitch) at every place that must learn it.
//
// Parameters: a straight element along r runs over its r coordinate, any
// other straight element over its z coordinate (r following the slope); an
// arc runs over the ellipse angle t of (rc + a cos t, zc + b sin t), in
// radians, which may lie anywhere (a circle written from -90 to 270 degrees
// keeps its angles). An element runs from the parameter of its start node to
// its end parameter (element_end), which the discretization stored as the
// start plus the step of the segment: no element's range is ever re-derived
// from angles modulo a turn.
#pragma once

#include <cmath>

#include "solver/problem/problem_model.h"

// A straight element's parameter: its r coordinate (a line along r), its z
// coordinate (a line along z), or z with r following the slope.
enum class LineParameter { r, z, sloped };

// What is constant along one element: everything the point, the arc length
// and the direction at a parameter need. Formed once per element by
// element_shape; the kernels keep one per element for a whole run.
struct ElementShape {
  ElementKind kind = ElementKind::straight;
  LineParameter line = LineParameter::r;  // straight elements only
  double t0 = 0.0;                         // parameter at the start node (m, or rad on an arc)
  double t1 = 0.0;                         // parameter at the end node; below t0 when travelled against it
  double r_s = 0.0, z_s = 0.0;             // m, the start node
  double rc = 0.0, zc = 0.0;               // m, arc: the ellipse centre
  double a = 0.0, b = 0.0;                 // m, arc: semi-axes along r and along z
  double inverse_tan = 0.0;                // sloped line: dr/dz
  double sloped_speed = 1.0;               // sloped line: ds/dz
};

struct ElementPoint {
  double r = 0.0;  // m (planar x)
  double z = 0.0;  // m (planar y)
};

// A unit vector in the r-z plane.
struct ElementDirection {
  double r = 0.0;
  double z = 0.0;
};

// Parameter interval of an element: from its start node to its end node.
struct ParameterRange {
  double t0 = 0.0;  // m, or rad on an arc
  double t1 = 0.0;  // below t0 for an element described against its parameter
};

// The parameter range of an element: node_param of its start node and its
// end parameter (element_end).
//
// Inputs:
//   model    the discretized model
//   element  element index, 0-based
// Returns [t0, t1] (m, or rad on an arc).
ParameterRange element_range(const ProblemModel& model, int element);

// The constant data of an element (see ElementShape).
//
// Inputs:
//   model    the discretized model (the kernels' preparation done, where the
//            caller integrates: the sloped junction elements' angles)
//   element  element index, 0-based
// Returns the shape, its range included.
ElementShape element_shape(const ProblemModel& model, int element);

// The point of an element's curve at parameter t.
//
// Inputs:
//   shape  from element_shape
//   t      parameter (m, or rad on an arc); any value, the curve goes on
//          beyond the element's ends
// Returns the point, m.
inline ElementPoint shape_point(const ElementShape& shape, double t) {
  switch (shape.kind) {
    case ElementKind::straight:
      switch (shape.line) {
        case LineParameter::r: return {t, shape.z_s};
        case LineParameter::z: return {shape.r_s, t};
        case LineParameter::sloped: return {(t - shape.t0) * shape.inverse_tan + shape.r_s, t};
      }
      break;
    case ElementKind::arc: return {shape.rc + shape.a * std::cos(t), shape.zc + shape.b * std::sin(t)};
  }
  return {};
}

// Arc length per unit parameter, |ds/dt|, at parameter t.
//
// Inputs: as shape_point.
// Returns |ds/dt| (1 along r or z; arc: m per rad).
inline double shape_speed(const ElementShape& shape, double t) {
  switch (shape.kind) {
    case ElementKind::straight: return shape.line == LineParameter::sloped ? shape.sloped_speed : 1.0;
    case ElementKind::arc: {
      const double da = shape.a * std::sin(t);
      const double db = shape.b * std::cos(t);
      return std::sqrt(da * da + db * db);
    }
  }
  return 0.0;
}

// The step from the point at t to the point at t + tau, formed without the
// cancellation of two nearby points' coordinates (a short step from a node
// keeps its digits however far the element lies from the origin).
//
// Inputs: shape; t (parameter of the first point) and tau (the step), as
//   shape_point.
// Returns the step (m) in r and z.
inline ElementPoint shape_step(const ElementShape& shape, double t, double tau) {
  switch (shape.kind) {
    case ElementKind::straight:
      switch (shape.line) {
        case LineParameter::r: return {tau, 0.0};
        case LineParameter::z: return {0.0, tau};
        case LineParameter::sloped: return {tau * shape.inverse_tan, tau};
      }
      break;
    case ElementKind::arc: {
      const double half = std::sin(0.5 * tau);
      const double mid = t + 0.5 * tau;
      return {-2.0 * shape.a * std::sin(mid) * half, 2.0 * shape.b * std::cos(mid) * half};
    }
  }
  return {};
}

// The unit tangent at parameter t, in the direction of travel (from the
// element's start node towards its end node).
//
// Inputs: as shape_point.
// Returns the unit vector; (0, 0) for an element of no extent.
ElementDirection shape_tangent(const ElementShape& shape, double t);

// The unit normal at parameter t: the tangent turned to the right-hand side
// of the direction of travel, into dielectric 1.
//
// Inputs: as shape_point.
// Returns the unit vector; (0, 0) for an element of no extent.
ElementDirection shape_normal(const ElementShape& shape, double t);

// The same four for an element of the model.
//
// Inputs:
//   model    the discretized model
//   element  element index, 0-based
//   t        parameter (m, or rad on an arc)
ElementPoint element_point(const ProblemModel& model, int element, double t);
double element_speed(const ProblemModel& model, int element, double t);
ElementDirection element_tangent(const ProblemModel& model, int element, double t);
ElementDirection element_normal(const ProblemModel& model, int element, double t);

// Length of an element: the chord of a straight element; the share of the
// circumference for a circular arc; the integral of |ds/dt| for an arc of an
// ellipse (adaptive Gauss-Legendre, to about 1e-14 of the length).
//
// Inputs:
//   element  element index, 0-based (element i starts at node i)
//   model    the discretized model
// Returns the length, m, never negative.
double element_length(int element, const ProblemModel& model);

// The parameter of the element's curve nearest a point, for points on or
// near the element: the foot of the perpendicular on a straight element, the
// angle of the point's ray from the centre on an arc (its turn chosen
// nearest the element's own range).
//
// Inputs:
//   model    the discretized model
//   element  element index, 0-based
//   r, z     the point, m
// Returns the parameter (m, or rad on an arc).
double element_parameter_of_point(const ProblemModel& model, int element, double r, double z);

// Two elements that meet at a junction with tangents this close in
// direction (rad, 1 degree) meet smoothly: the contour has a normal there,
// and the node is evaluated like any node of a smooth contour. A true
// corner of a drawing turns by far more; a circle cut into arcs, or a line
// into collinear pieces, by nothing but rounding.
inline constexpr double smooth_junction_angle = 3.14159265358979323846 / 180.0;

// Whether a junction node lies where its two elements share the tangent
// (within smooth_junction_angle): a point where a segment was split, not a
// corner.
//
// Inputs:
//   model  the discretized model
//   node   node index, 0-based
// Returns true at a junction node (is_junction_node) whose element ending
// there and element starting there turn by at most smooth_junction_angle;
// false at a corner and at a node that is no junction.
bool junction_is_smooth(const ProblemModel& model, int node);
