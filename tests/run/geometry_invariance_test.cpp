// The same physics however and wherever the geometry is written. Generated
// problems are solved as written and after transformations that change
// nothing physical (the start angle and direction of a closed contour, the
// origin, a contour split into segments at its nodes, a chargeless
// interface far away, the order of the boundaries, an interface reversed
// with its permittivities swapped, the unit of length); the charges of the
// boundaries and the stresses at the nodes must stay. Also the analytic
// cases that found the faults: the cylinder above the plane, the small
// sphere far up, the sphere of two arcs, the circle of two half arcs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "solver/evaluation/field_at_point.h"
#include "solver/evaluation/find_near_elements.h"
#include "solver/evaluation/phasor_helpers.h"
#include "solver/problem/parse_problem.h"
#include "solver/run/element_charge.h"
#include "solver/run/solve_in_directory.h"
#include "tests/support/problem_reading.h"
#include "tests/support/test_support.h"

using namespace test_support;

namespace {

const double pi = 4.0 * std::atan(1.0);

std::string number(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

// One boundary of a generated problem, as the text of its block, with what
// the comparison needs to know about it.
struct Block {
  std::string label;     // the same boundary in every variant
  int type = 1;          // 1 known potential, 2 interface
  std::string text;      // the block after the type list
  bool sides_swapped = false;
};

// A closed circle (or ellipse) in `segments` arcs of elements / segments
// elements each, starting at `start` degrees and travelled clockwise or
// not.
std::string closed_arcs(double rc, double zc, double a, double b, int elements, double start, bool clockwise,
                        int segments) {
  const double sweep = clockwise ? -360.0 : 360.0;
  std::string text;
  for (int s = 0; s < segments; ++s) {
    const double t0 = start + sweep * s / segments, t1 = start + sweep * (s + 1) / segments;
    text += "4 " + std::to_string(elements / segments) + " " + number(rc) + " " + number(zc) + " " + number(a) +
            " " + number(b) + " " + number(t0) + " " + number(t1) + "\n";
  }
  return text;
}

std::string conductor(const std::string& closed, int segments, double volts, const std::string& body) {
  return closed + " " + std::to_string(segments) + " " + number(volts) + "\n" + body;
}
std::string interface_block(const std::string& closed, int segments, double eps1, double eps2,
                            const std::string& body) {
  return closed + " " + std::to_string(segments) + " " + number(eps1) + " " + number(eps2) + "\n" + body;
}

std::string problem_text(int geometry, const std::vector<Block>& blocks) {
  std::string text = "0 " + std::to_string(geometry) + " 0 0.0\n" + std::to_string(blocks.size()) + "\n";
  for (const Block& b : blocks) text += std::to_string(b.type) + " ";
  text += "\n";
  for (const Block& b : blocks) text += b.text;
  return text;
}

struct NodeStress {
  double r = 0.0, z = 0.0;
  double side1 = 0.0, side2 = 0.0;  // peak stress, V/m
};
struct BoundaryResult {
  std::string label;
  double charge = 0.0;  // over eps0
  std::vector<NodeStress> nodes;
};
struct Solved {
  std::vector<BoundaryResult> boundaries;
  double highest = 0.0;  // the highest peak stress of all nodes
};

Solved solve(int geometry, const std::vector<Block>& blocks) {
  ScratchDir dir;
  std::string names;
  for (std::size_t b = 0; b < blocks.size(); ++b) names += "t" + std::to_string(b) + "a t" + std::to_string(b) + "b\n";
  const RunState run = solve_in_directory(problem_text(geometry, blocks), names, dir.path(), 1);
  const ProblemModel& m = run.model;
  Solved out;
  for (int b = 0; b <= m.last_boundary; ++b) {
    BoundaryResult r;
    r.label = blocks[std::size_t(b)].label;
    for (int e = boundary_first_node(m, b); e <= boundary_last_element(m, b); ++e)
      r.charge += element_charge(m, run.charge_density, run.tables, e).re;
    for (int n = boundary_first_node(m, b); n <= boundary_last_node(m, b); ++n) {
      NodeStress s{m.node_r[n], m.node_z[n], field_peak(run.node_er1[n], run.node_ez1[n]),
                   field_peak(run.node_er2[n], run.node_ez2[n])};
      EXPECT_TRUE(std::isfinite(s.side1) && std::isfinite(s.side2)) << r.label << " node " << n;
      if (blocks[std::size_t(b)].sides_swapped) std::swap(s.side1, s.side2);
      out.highest = std::max({out.highest, s.side1, s.side2});
      r.nodes.push_back(s);
    }
    out.boundaries.push_back(r);
  }
  return out;
}

const BoundaryResult* find_label(const Solved& s, const std::string& label) {
  for (const BoundaryResult& b : s.boundaries)
    if (b.label == label) return &b;
  return nullptr;
}

// Compares a variant with the base: every boundary of the base by its label,
// its charge (times charge_scale) and the stresses of its nodes (found by
// position, mapped back by `to_base`; times stress_scale), relative to the
// largest charge and the highest stress of the base.
void expect_same(const Solved& base, const Solved& variant, const std::function<NodeStress(NodeStress)>& to_base,
                 double charge_scale, double stress_scale, double tolerance, const std::string& what) {
  double largest_charge = 0.0;
  for (const BoundaryResult& b : base.boundaries) largest_charge = std::max(largest_charge, std::fabs(b.charge));
  for (const BoundaryResult& b : base.boundaries) {
    const BoundaryResult* v = find_label(variant, b.label);
    ASSERT_NE(v, nullptr) << what << ": " << b.label;
    EXPECT_NEAR(v->charge * charge_scale, b.charge, tolerance * largest_charge) << what << ": charge of " << b.label;
    ASSERT_EQ(v->nodes.size(), b.nodes.size()) << what << ": " << b.label;
    for (const NodeStress& n : b.nodes) {
      const NodeStress* match = nullptr;
      double nearest = HUGE_VAL;
      for (const NodeStress& w : v->nodes) {
        const NodeStress at = to_base(w);
        const double d = std::hypot(at.r - n.r, at.z - n.z);
        if (d < nearest) nearest = d, match = &w;
      }
      ASSERT_LT(nearest, 1e-9) << what << ": no node of " << b.label << " at " << n.r << ", " << n.z;
      EXPECT_NEAR(match->side1 * stress_scale, n.side1, tolerance * base.highest)
          << what << ": side 1 of " << b.label << " at " << n.r << ", " << n.z;
      EXPECT_NEAR(match->side2 * stress_scale, n.side2, tolerance * base.highest)
          << what << ": side 2 of " << b.label << " at " << n.r << ", " << n.z;
    }
  }
}

// ---- start angles and directions ----

struct ClosedCase {
  const char* name;
  int geometry;
  double rc, zc, a, b;
  bool interface;  // the contour is an interface around a fixed conductor
};

std::vector<Block> closed_problem(const ClosedCase& c, int elements, double start, bool clockwise) {
  std::vector<Block> blocks;
  const std::string arcs = closed_arcs(c.rc, c.zc, c.a, c.b, elements, start, clockwise, 1);
  if (!c.interface) {
    blocks.push_back({"contour", 1, conductor("1", 1, 1000.0, arcs)});
    return blocks;
  }
  // A fixed conductor inside, travelled counterclockwise (its normal, to
  // the right-hand side, into the insulation); the interface has dielectric
  // 1 on its right-hand side: outside when it is travelled counterclockwise.
  blocks.push_back({"conductor", 1,
                    conductor("1", 1, 1000.0, closed_arcs(c.rc, c.zc, 0.5 * c.a, 0.5 * c.a, 32, 0.0, false, 1))});
  const double outside = 1.0, inside = 3.0;
  blocks.push_back({"contour", 2,
                    interface_block("1", 1, clockwise ? inside : outside, clockwise ? outside : inside, arcs),
                    clockwise});
  return blocks;
}

TEST(GeometryInvariance, closed_contours_give_the_same_results_from_any_start_in_either_direction) {
  const ClosedCase cases[] = {
      {"planar conductor circle", 0, 0.0, 1.5, 0.5, 0.5, false},
      {"planar conductor ellipse", 0, 0.3, 1.5, 0.6, 0.35, false},
      {"axisymmetric torus", 1, 1.0, 1.5, 0.3, 0.3, false},
      {"axisymmetric elliptic torus", 1, 1.0, 1.5, 0.25, 0.4, false},
      {"planar interface ellipse", 0, 0.0, 1.5, 0.8, 0.6, true},
      {"axisymmetric interface circle", 1, 1.2, 1.5, 0.5, 0.5, true},
  };
  for (const ClosedCase& c : cases) {
    SCOPED_TRACE(c.name);
    // 32 elements: every start below is a node of the 0-degree mesh.
    const Solved base = solve(c.geometry, closed_problem(c, 32, 0.0, false));
    for (const double start : {-180.0, -90.0, -45.0, 0.0, 90.0}) {
      for (const bool clockwise : {false, true}) {
        const std::string what = "start " + number(start) + (clockwise ? " clockwise" : " counterclockwise");
        const Solved v = solve(c.geometry, closed_problem(c, 32, start, clockwise));
        double largest_charge = 0.0;
        for (const BoundaryResult& b : base.boundaries) largest_charge = std::max(largest_charge, std::fabs(b.charge));
        for (std::size_t b = 0; b < base.boundaries.size(); ++b)
          EXPECT_NEAR(v.boundaries[b].charge, base.boundaries[b].charge, 1e-9 * largest_charge)
              << what << ": charge of " << base.boundaries[b].label;
        // A conductor travelled clockwise has its normal into the metal:
        // only its charge can be compared.
        if (!c.interface && clockwise) continue;
        EXPECT_NEAR(v.highest, base.highest, 1e-9 * base.highest) << what;
        expect_same(base, v, [](NodeStress n) { return n; }, 1.0, 1.0, 1e-6, what);
      }
    }
  }
}

// The cylinder of radius a = 0.5 m, axis h = 1.5 m above the plane, at
// 1000 V: the line charge of the equivalent pair at +-d, d = sqrt(h^2 - a^2),
// gives the highest stress at the lowest point.
double cylinder_highest_stress() {
  const double a = 0.5, h = 1.5, v = 1000.0;
  const double d = std::sqrt(h * h - a * a);
  const double lambda = v / std::log((h + d) / a);  // over 2 pi eps0
  const double y = h - a;                             // the lowest point
  return lambda * (1.0 / (d - y) + 1.0 / (d + y));
}

TEST(GeometryInvariance, cylinder_above_the_plane_from_minus_90_degrees_is_right) {
  const ClosedCase c{"cylinder", 0, 0.0, 1.5, 0.5, 0.5, false};
  EXPECT_NEAR(cylinder_highest_stress(), 1604.5563, 1e-4);
  const Solved at_0 = solve(0, closed_problem(c, 64, 0.0, false));
  const Solved at_minus_90 = solve(0, closed_problem(c, 64, -90.0, false));
  EXPECT_NEAR(at_minus_90.highest, at_0.highest, 1e-9 * at_0.highest);
  const Solved fine = solve(0, closed_problem(c, 1024, -90.0, false));
  EXPECT_NEAR(fine.highest, cylinder_highest_stress(), 2e-6 * cylinder_highest_stress());
}

// ---- invariance under transformations ----

struct Generated {
  const char* name;
  int geometry;
  // The boundaries with their labels, from the transformation's view.
  std::function<std::vector<Block>(const std::function<double(double)>& x, double scale, int split,
                                   bool reverse_interface)>
      blocks;
};

// Planar: a conductor circle in an interface circle, and a triangle.
std::vector<Block> planar_blocks(const std::function<double(double)>& x, double s, int split, bool reverse) {
  std::vector<Block> blocks;
  blocks.push_back({"wire", 1, conductor("1", split, 1000.0, closed_arcs(x(0.0), 1.5 * s, 0.2 * s, 0.2 * s, 24, 0.0, false, split))});
  const std::string coat = closed_arcs(x(0.0), 1.5 * s, 0.4 * s, 0.4 * s, 24, 0.0, reverse, split);
  blocks.push_back({"coating", 2, interface_block("1", split, reverse ? 2.5 : 1.0, reverse ? 1.0 : 2.5, coat), reverse});
  // The triangle: three lines of 10 elements, 100 V, 1 m up.
  const double corners[3][2] = {{1.5, 1.0}, {2.5, 1.0}, {2.0, 1.8}};
  std::string lines;
  for (int k = 0; k < 3; ++k) {
    const double* p = corners[k];
    const double* q = corners[(k + 1) % 3];
    for (int piece = 0; piece < split; ++piece) {
      const double f0 = double(piece) / split, f1 = double(piece + 1) / split;
      const auto at = [&](int i, double f) { return p[i] + f * (q[i] - p[i]); };
      lines += "5 " + std::to_string(10 / split) + " " + number(x(at(0, f0) * s)) + " " + number(at(1, f0) * s) +
               " " + number(x(at(0, f1) * s)) + " " + number(at(1, f1) * s) + "\n";
    }
  }
  blocks.push_back({"triangle", 1, conductor("1", 3 * split, 100.0, lines)});
  return blocks;
}

// Axisymmetric: a sphere with a coating, open arcs from the axis.
std::vector<Block> axisymmetric_blocks(const std::function<double(double)>&, double s, int split, bool reverse) {
  std::vector<Block> blocks;
  const auto arcs = [&](double radius, bool down) {
    std::string text;
    for (int piece = 0; piece < split; ++piece) {
      double t0 = -90.0 + 180.0 * piece / split, t1 = -90.0 + 180.0 * (piece + 1) / split;
      if (down) t0 = 90.0 - 180.0 * piece / split, t1 = 90.0 - 180.0 * (piece + 1) / split;
      text += "4 " + std::to_string(20 / split) + " 0.0 " + number(2.0 * s) + " " + number(radius * s) + " " +
              number(radius * s) + " " + number(t0) + " " + number(t1) + "\n";
    }
    return text;
  };
  blocks.push_back({"sphere", 1, conductor("0", split, 100.0, arcs(0.5, false))});
  blocks.push_back({"coating", 2,
                    interface_block("0", split, reverse ? 2.5 : 1.0, reverse ? 1.0 : 2.5, arcs(0.7, reverse)), reverse});
  return blocks;
}

TEST(GeometryInvariance, transformations_that_change_nothing_physical_change_no_result) {
  const Generated problems[] = {{"planar", 0, planar_blocks}, {"axisymmetric", 1, axisymmetric_blocks}};
  const auto same_x = [](double x) { return x; };
  const auto identity = [](NodeStress n) { return n; };
  for (const Generated& g : problems) {
    SCOPED_TRACE(g.name);
    const Solved base = solve(g.geometry, g.blocks(same_x, 1.0, 1, false));
    const double tolerance = 1e-6;
    if (g.geometry == 0) {
      for (const double shift : {-3.0, 10.0, 1000.0}) {
        const Solved v = solve(0, g.blocks([shift](double x) { return x + shift; }, 1.0, 1, false));
        expect_same(base, v, [shift](NodeStress n) { return NodeStress{n.r - shift, n.z, n.side1, n.side2}; }, 1.0,
                    1.0, tolerance, "origin moved by " + number(shift));
      }
    }
    expect_same(base, solve(g.geometry, g.blocks(same_x, 1.0, 2, false)), identity, 1.0, 1.0, tolerance,
                "contours split into segments at nodes");
    {
      std::vector<Block> blocks = g.blocks(same_x, 1.0, 1, false);
      blocks.push_back({"far", 2, interface_block("0", 1, 1.0, 1.0, "1 10 " + number(400.0) + " 300.0 310.0\n")});
      expect_same(base, solve(g.geometry, blocks), identity, 1.0, 1.0, tolerance, "chargeless interface far away");
    }
    {
      std::vector<Block> blocks = g.blocks(same_x, 1.0, 1, false);
      std::reverse(blocks.begin(), blocks.end());
      expect_same(base, solve(g.geometry, blocks), identity, 1.0, 1.0, tolerance, "boundaries reordered");
    }
    expect_same(base, solve(g.geometry, g.blocks(same_x, 1.0, 1, true)), identity, 1.0, 1.0, tolerance,
                "interface reversed, permittivities swapped");
    for (const double scale : {1e-3, 7.0}) {
      const Solved v = solve(g.geometry, g.blocks(same_x, scale, 1, false));
      // Stresses go as 1/scale; a planar charge per depth stays, a ring's
      // grows with the scale.
      const double charge_scale = g.geometry == 0 ? 1.0 : 1.0 / scale;
      expect_same(base, v,
                  [scale](NodeStress n) { return NodeStress{n.r / scale, n.z / scale, n.side1, n.side2}; },
                  charge_scale, scale, tolerance, "lengths scaled by " + number(scale));
    }
  }
}

// ---- the small sphere far up, and the sphere of two arcs ----

// Charges (over 4 pi eps0) and heights of the image series of a sphere of
// radius a, centre h, at potential v above the grounded plane.
struct Images {
  std::vector<double> q, z;
};
Images sphere_images(double a, double h, double v) {
  Images s{{a * v}, {h}};
  for (int k = 0; k < 60; ++k) {
    const double d = h + s.z.back();
    s.q.push_back(s.q.back() * a / d);
    s.z.push_back(h - a * a / d);
  }
  return s;
}
// Potential and the z field on the axis at height z.
std::pair<double, double> image_field_on_axis(const Images& s, double z) {
  double potential = 0.0, ez = 0.0;
  for (std::size_t k = 0; k < s.q.size(); ++k)
    for (const double sign : {1.0, -1.0}) {
      const double dz = z - sign * s.z[k];
      potential += sign * s.q[k] / std::fabs(dz);
      ez += sign * s.q[k] * dz / (std::fabs(dz) * dz * dz);
    }
  return {potential, ez};
}

std::string small_sphere(int elements, int arcs) {
  std::string text = "0 1 0 0.0\n1\n1\n0 " + std::to_string(arcs) + " 100.0\n";
  for (int k = 0; k < arcs; ++k) {
    const double t0 = -90.0 + 180.0 * k / arcs, t1 = -90.0 + 180.0 * (k + 1) / arcs;
    text += "4 " + std::to_string(elements / arcs) + " 0.0 10.0 0.001 0.001 " + number(t0) + " " + number(t1) + "\n";
  }
  return text;
}

TEST(GeometryInvariance, a_small_sphere_far_up_is_evaluated_by_its_own_size) {
  // 1 mm sphere 10 m up: the point half a millimetre below it is a free
  // point (a few elements away), not a point on the boundary.
  ScratchDir dir;
  const RunState run = solve_in_directory(small_sphere(40, 1), "s1 s2\n", dir.path(), 1);
  LocateTable scratch = make_locate_table();
  const double z = 10.0 - 0.001 - 0.0005;
  const PointField f = field_at_point(run, 0.0, z, scratch);
  const auto [potential, ez] = image_field_on_axis(sphere_images(0.001, 10.0, 100.0), z);
  EXPECT_NEAR(potential, 66.67, 0.01);
  EXPECT_NEAR(f.potential.re, potential, 1e-4 * potential);
  EXPECT_NEAR(f.ez1.re, ez, 1e-4 * std::fabs(ez));
}

// A sphere of radius a, centre h above the plane, at 100 V, as `arcs` arcs
// from the bottom to the top.
std::string sphere(double a, double h, int elements, int arcs) {
  std::string text = "0 1 0 0.0\n1\n1\n0 " + std::to_string(arcs) + " 100.0\n";
  for (int k = 0; k < arcs; ++k) {
    const double t0 = -90.0 + 180.0 * k / arcs, t1 = -90.0 + 180.0 * (k + 1) / arcs;
    text += "4 " + std::to_string(elements / arcs) + " 0.0 " + number(h) + " " + number(a) + " " + number(a) + " " +
            number(t0) + " " + number(t1) + "\n";
  }
  return text;
}

// The radial field just outside the equator of the sphere, by the images.
double equator_field(double a, double h) {
  const Images s = sphere_images(a, h, 100.0);
  double er = 0.0;
  for (std::size_t k = 0; k < s.q.size(); ++k)
    for (const double sign : {1.0, -1.0}) {
      const double dz = h - sign * s.z[k];
      er += sign * s.q[k] * a / std::pow(a * a + dz * dz, 1.5);
    }
  return er;
}

TEST(GeometryInvariance, the_equator_of_a_sphere_of_two_arcs_is_a_smooth_node) {
  // Near the plane (where the stress varies along the surface) and small and
  // far up: the two-arc equator agrees with the one-arc node, and both
  // converge at second order to the image series.
  const struct {
    double a, h;
  } spheres[] = {{1.0, 1.5}, {0.001, 10.0}};
  for (const auto& c : spheres) {
    std::vector<double> errors;
    const double exact = equator_field(c.a, c.h);
    for (const int elements : {20, 40, 80}) {
      ScratchDir one_dir, two_dir;
      const RunState one = solve_in_directory(sphere(c.a, c.h, elements, 1), "s1 s2\n", one_dir.path(), 1);
      const RunState two = solve_in_directory(sphere(c.a, c.h, elements, 2), "s1 s2\n", two_dir.path(), 1);
      const int equator = elements / 2;
      ASSERT_NEAR(two.model.node_z[equator], c.h, 1e-12 * c.h);
      const double e1 = field_peak(one.node_er1[equator], one.node_ez1[equator]);
      const double e2 = field_peak(two.node_er1[equator], two.node_ez1[equator]);
      EXPECT_NEAR(e2, e1, 1e-4 * e1) << c.a << " m, " << elements << " elements";
      errors.push_back(std::fabs(e2 - exact) / exact);
    }
    // Second order: each halving of the elements divides the error by about
    // 4 (down to the rounding of the sums, about 1e-8 here).
    EXPECT_LT(errors[2], 1e-4) << c.a;
    for (std::size_t k = 0; k + 1 < errors.size(); ++k)
      if (errors[k + 1] > 1e-7) {
        EXPECT_GT(errors[k] / errors[k + 1], 3.0) << c.a << " step " << k;
      }
  }
}

TEST(GeometryInvariance, a_circle_of_two_half_arcs_is_accepted_and_right) {
  const ClosedCase c{"cylinder", 0, 0.0, 1.5, 0.5, 0.5, false};
  const Solved one = solve(0, closed_problem(c, 64, 180.0, false));
  std::vector<Block> halves;
  halves.push_back({"contour", 1,
                    conductor("1", 2, 1000.0,
                              "4 32 0.0 1.5 0.5 0.5 180.0 360.0\n4 32 0.0 1.5 0.5 0.5 360.0 540.0\n")});
  const Solved two = solve(0, halves);
  EXPECT_NEAR(two.boundaries[0].charge, one.boundaries[0].charge, 1e-9 * std::fabs(one.boundaries[0].charge));
}

TEST(GeometryInvariance, half_arcs_keep_their_written_sweep_in_the_echo) {
  const auto echo = [](const std::string& arcs) {
    return problem_test::read_problem_text("0 0 0 0.0\n1\n1\n1 2 1000.0\n" + arcs).echo;
  };
  const std::string halves = echo("4 4 0.0 1.5 0.5 0.5 180.0 360.0\n4 4 0.0 1.5 0.5 0.5 360.0 540.0\n");
  EXPECT_NE(halves.find("Starting param = 360.000000\tEnding param = 540.000000"), std::string::npos);
  // Written from 0 after an arc that ends at 360, the second arc starts at 0.
  const std::string quarters = echo("4 4 0.0 1.5 0.5 0.5 270.0 360.0\n4 12 0.0 1.5 0.5 0.5 0.0 270.0\n");
  EXPECT_NE(quarters.find("Starting param = 0.000000\tEnding param = 270.000000"), std::string::npos);
}

}  // namespace

namespace {

// The discharge inception of the 1 mm sphere does not depend on how high it
// hangs (1 m or 10 m above the plane: the plane's image is a thousandth of
// its field either way): its line starts just off its own surface, a
// fraction of its own elements away.
TEST(GeometryInvariance, the_inception_of_a_small_sphere_does_not_depend_on_its_height) {
  std::vector<double> factors;
  for (const double height : {1.0, 10.0}) {
    ScratchDir dir;
    write_file(dir / "norvex.in", "0 1 0 0.0\n1\n1\n0 1 100.0\n4 40 0.0 " + number(height) +
                                      " 0.001 0.001 -90.0 90.0\n");
    write_file(dir / "fnam.in", "s1 s2\n");
    const ProgramResult solved = run_program(ferrinl_path(), {"-1"}, dir.path());
    ASSERT_EQ(solved.status, 0) << solved.err;
    const ProgramResult inception = run_program(ferrinl_path(), {"--inception", "air"}, dir.path());
    ASSERT_EQ(inception.status, 0) << inception.err;
    const auto at = inception.out.find("Inception at ");
    ASSERT_NE(at, std::string::npos) << inception.out;
    factors.push_back(std::stod(inception.out.substr(at + 13)));
  }
  EXPECT_NEAR(factors[1], factors[0], 1e-2 * factors[0]);
}

}  // namespace
