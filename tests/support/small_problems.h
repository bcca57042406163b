// The small problems that the tests and the fuzz targets share, as the text
// of "norvex.in". Each solves in milliseconds; a test that needs a particular
// shape (a junction, a corner, a coating) writes its own.
//
// Header-only and free of the test framework, so the fuzz targets include
// it as well.
#pragma once

#include <string>

namespace small_problems {

// A rod electrode with a rounded tip at 1000 V above a resistive dielectric
// interface, axisymmetric, 50 Hz: 20 nodes. Boundary 1 is a conductor (one
// table), boundary 2 a dielectric interface with volume and surface
// resistivities (two tables), so it reaches the complex rows, the triple
// point and every kind of per-boundary output.
inline constexpr const char* tiny_problem =
    "2 1 0 0.0 50\n"
    "2\n"
    "1 2\n"
    "0 2 1000.0 0.0\n"
    "2 4 0.2 1.0 2.0\n"
    "4 6 0.5 2.0 0.3 0.3 180.0 90.0\n"
    "0 2 2.0 4.0 1e12 1e13\n"
    "1 5 1e14 0.5 0.0 1.0\n"
    "5 3 1e15 1.0 0.5 2.0 1.5\n";

// The same arrangement in a d.c. field (real values, no resistivities).
inline constexpr const char* tiny_dc_problem =
    "0 1 0 0.0\n"
    "2\n"
    "1 2\n"
    "0 2 1000.0\n"
    "2 4 0.2 1.0 2.0\n"
    "4 6 0.5 2.0 0.3 0.3 180.0 90.0\n"
    "0 2 2.0 4.0\n"
    "1 5 0.5 0.0 1.0\n"
    "5 3 1.0 0.5 2.0 1.5\n";

// The same arrangement with the fewest elements (8 nodes), where the cost of
// one input grows with the nodes and elements (a dialogue that searches the
// start of a line anew, node by node, for every wrong answer).
inline constexpr const char* smallest_problem =
    "2 1 0 0.0 50\n"
    "2\n"
    "1 2\n"
    "0 2 1000.0 0.0\n"
    "2 1 0.2 1.0 2.0\n"
    "4 2 0.5 2.0 0.3 0.3 180.0 90.0\n"
    "0 2 2.0 4.0 1e12 1e13\n"
    "1 2 1e14 0.5 0.0 1.0\n"
    "5 1 1e15 1.0 0.5 2.0 1.5\n";

inline constexpr const char* smallest_dc_problem =
    "0 1 0 0.0\n"
    "2\n"
    "1 2\n"
    "0 2 1000.0\n"
    "2 1 0.2 1.0 2.0\n"
    "4 2 0.5 2.0 0.3 0.3 180.0 90.0\n"
    "0 2 2.0 4.0\n"
    "1 2 0.5 0.0 1.0\n"
    "5 1 1.0 0.5 2.0 1.5\n";

// A conducting sphere of radius 1 m at 100 V, centre 2 m above the grounded
// plane, in a d.c. field: one arc of `elements` elements from the lowest to
// the highest point. Its field is known in closed form (the image-charge
// series), so it is the reference problem of the accuracy tests.
inline std::string sphere_above_plane(int elements) {
  return "0 1 0 0.0\n1\n1\n0 1 100.0\n4 " + std::to_string(elements) + " 0.0 2.0 1.0 1.0 -90.0 90.0\n";
}

// The stress at the lowest point of that sphere (V/m), from its image
// series: the point charges of the sphere and the plane images in one
// another, in units of 4 pi eps0.
inline double sphere_above_plane_lowest_stress() {
  const double a = 1.0, h = 2.0, z = 1.0;
  double q = a * 100.0, height = h, e = 0;
  for (int n = 0; n < 80; ++n) {
    e += q / ((height - z) * (height - z)) + q / ((height + z) * (height + z));
    const double d = h + height;
    q *= a / d;
    height = h - a * a / d;
  }
  return e;
}

}  // namespace small_problems
