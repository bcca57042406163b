// The potential and field coefficients of one element against brute-force
// sums of point (ring) or line charges, and against closed forms where the
// geometry has them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <span>
#include <vector>
#include <utility>
#include <string>

#include "solver/numerics/coefficient_kernels.h"
#include "solver/numerics/near_element_mode.h"
#include "solver/numerics/prepare_kernel_geometry.h"
#include "tests/support/kernel_fixtures.h"

namespace {

using namespace kernel_fixtures;

const ConstantTables tables = make_constant_tables();

struct KernelCase {
  std::string name;
  ProblemModel model;
  double rp, zp;
};

KernelCase planar(const std::string& name, ProblemModel m, double rp, double zp) { return {name, std::move(m), rp, zp}; }

TEST(CoefficientKernels, match_brute_force_charge_sums_for_every_element_shape) {
  const double deg = pi / 180.0;
  const KernelCase cases[] = {
      planar("planar line along x", straight_element(0, 0.2, 1.0, 0.8, 1.0), 0.5, 1.3),
      planar("planar line along y, described downwards", straight_element(0, 0.4, 1.2, 0.4, 0.7), 0.9, 1.0),
      planar("planar angled line, point at negative x", straight_element(0, 0.1, 0.5, 0.4, 1.1), -0.3, 0.6),
      planar("planar element and point left of x = 0", straight_element(0, -0.8, 0.5, -0.2, 0.7), -0.5, 0.2),
      planar("planar quarter arc",
             arc_element(0, 0.0, 2.0, 0.5, 0.5, 0.0, static_cast<double>(90 * deg)), 0.1, 1.9),
      planar("ring band along z", straight_element(1, 0.5, 1.0, 0.5, 1.4), 0.9, 1.1),
      planar("ring disc along r", straight_element(1, 0.1, 2.0, 0.6, 2.0), 0.3, 2.4),
      planar("ring cone, described downwards", straight_element(1, 0.9, 1.6, 0.4, 1.1), 0.3, 1.7),
      planar("elliptic ring arc", arc_element(1, 0.0, 2.0, 1.0, 0.6, static_cast<double>(-30 * deg),
                                              static_cast<double>(20 * deg)), 0.5, 2.1),
  };
  for (const KernelCase& c : cases) {
    const Reference ref = reference_coefficients(c.model, c.rp, c.zp);
    const PotentialCoefficients p = potential_kernel(c.model, c.rp, c.zp, 0, 1, tables);
    const FieldCoefficients f = field_kernel(c.model, c.rp, c.zp, 0, 1, tables, 0);
    const double potential_scale = std::max(std::fabs(ref.c_s), std::fabs(ref.c_e));
    const double field_scale = std::max({std::fabs(ref.a_s), std::fabs(ref.a_e), std::fabs(ref.b_s), std::fabs(ref.b_e)});
    const double tp = 2e-4 * potential_scale, tf = 2e-4 * field_scale;
    EXPECT_NEAR(p.c_s, ref.c_s, tp) << c.name;
    EXPECT_NEAR(p.c_e, ref.c_e, tp) << c.name;
    EXPECT_NEAR(f.a_s, ref.a_s, tf) << c.name;
    EXPECT_NEAR(f.a_e, ref.a_e, tf) << c.name;
    EXPECT_NEAR(f.b_s, ref.b_s, tf) << c.name;
    EXPECT_NEAR(f.b_e, ref.b_e, tf) << c.name;
  }
}

TEST(CoefficientKernels, uniform_charged_band_on_the_axis_has_the_closed_form_potential_and_field) {
  // Cylindrical band r = R, z1 < z < z2, density 1 (over eps0), and its
  // image: on the axis phi = R/2 [asinh((z - z1)/R) - asinh((z - z2)/R)]
  // minus the same for the image band, Ez = -dphi/dz, Er = 0.
  const double radius = 0.5, z1 = 1.0, z2 = 1.4;
  const ProblemModel m = straight_element(1, double(radius), double(z1), double(radius), double(z2));
  for (const double z : {0.3, 1.2, 2.5}) {
    auto band = [&](double za, double zb) { return radius / 2.0 * (std::asinh((z - za) / radius) - std::asinh((z - zb) / radius)); };
    auto slope = [&](double za, double zb) {
      return radius / 2.0 * (1.0 / std::hypot(radius, z - za) - 1.0 / std::hypot(radius, z - zb));
    };
    const double phi = band(z1, z2) - band(-z2, -z1);
    const double ez = -(slope(z1, z2) - slope(-z2, -z1));
    const PotentialCoefficients p = potential_kernel(m, 0.0, double(z), 0, 1, tables);
    const FieldCoefficients f = field_kernel(m, 0.0, double(z), 0, 1, tables, 0);
    EXPECT_NEAR(double(p.c_s) + p.c_e, phi, 1e-5 * std::fabs(phi)) << "z = " << z;
    EXPECT_NEAR(double(f.b_s) + f.b_e, ez, 1e-4 * std::fabs(ez) + 1e-7) << "z = " << z;
    EXPECT_EQ(f.a_s, 0.0);
    EXPECT_EQ(f.a_e, 0.0);
  }
}

TEST(CoefficientKernels, ring_far_away_looks_like_a_point_charge_and_its_image) {
  // Band of area 2 pi R L at height h: from far off it is a point charge
  // Q = 2 pi R L (over eps0) with the image -Q at -h.
  const double radius = 0.05, z1 = 2.0, z2 = 2.02, h = 2.01;
  const double q = 2.0 * pi * radius * (z2 - z1);
  const ProblemModel m = straight_element(1, double(radius), double(z1), double(radius), double(z2));
  const double rp = 30.0, zp = 6.0;
  const double phi = q / (4.0 * pi) * (1.0 / std::hypot(rp, zp - h) - 1.0 / std::hypot(rp, zp + h));
  const PotentialCoefficients p = potential_kernel(m, double(rp), double(zp), 0, 1, tables);
  EXPECT_NEAR(double(p.c_s) + p.c_e, phi, 1e-3 * phi);
}

TEST(CoefficientKernels, ground_plane_is_at_zero_potential) {
  const ProblemModel planar_line = straight_element(0, 0.2, 1.0, 0.7, 1.3);
  const PotentialCoefficients p = potential_kernel(planar_line, 0.4, 0.0, 0, 1, tables);
  EXPECT_EQ(p.c_s, 0.0);
  EXPECT_EQ(p.c_e, 0.0);
  const ProblemModel ring = straight_element(1, 0.2, 1.0, 0.7, 1.3);
  const PotentialCoefficients pr = potential_kernel(ring, 0.4, 0.0, 0, 1, tables);
  const PotentialCoefficients above = potential_kernel(ring, 0.4, 0.5, 0, 1, tables);
  EXPECT_LT(std::fabs(pr.c_s), 1e-6 * above.c_s);
  EXPECT_LT(std::fabs(pr.c_e), 1e-6 * above.c_e);
}

TEST(CoefficientKernels, describing_an_element_backwards_swaps_its_two_coefficients) {
  const ProblemModel shapes[] = {straight_element(0, 0.2, 1.0, 0.8, 1.0), straight_element(1, 0.3, 0.8, 0.9, 1.5),
                                 arc_element(1, 0.0, 2.0, 1.0, 1.0, -0.5, 0.4)};
  for (const ProblemModel& forward : shapes) {
    ProblemModel backward = forward;
    std::swap(backward.node_r[0], backward.node_r[1]);
    std::swap(backward.node_z[0], backward.node_z[1]);
    std::swap(backward.node_param[0], backward.node_param[1]);
    const double rp = 0.5, zp = 1.6;
    const PotentialCoefficients pf = potential_kernel(forward, rp, zp, 0, 1, tables);
    const PotentialCoefficients pb = potential_kernel(backward, rp, zp, 0, 1, tables);
    const FieldCoefficients ff = field_kernel(forward, rp, zp, 0, 1, tables, 0);
    const FieldCoefficients fb = field_kernel(backward, rp, zp, 0, 1, tables, 0);
    const double tol = 1e-5 * std::max(std::fabs(pf.c_s), std::fabs(pf.c_e));
    EXPECT_NEAR(pf.c_s, pb.c_e, tol);
    EXPECT_NEAR(pf.c_e, pb.c_s, tol);
    const double ftol = 1e-5 * std::max({std::fabs(ff.a_s), std::fabs(ff.b_s), std::fabs(ff.a_e), std::fabs(ff.b_e)});
    EXPECT_NEAR(ff.a_s, fb.a_e, ftol);
    EXPECT_NEAR(ff.b_s, fb.b_e, ftol);
    EXPECT_NEAR(ff.a_e, fb.a_s, ftol);
    EXPECT_NEAR(ff.b_e, fb.b_s, ftol);
  }
}

TEST(CoefficientKernels, arcs_are_integrated_over_their_own_range_at_any_angle) {
  // An element's range is its stored start and end, never read modulo a
  // turn: 350 -> 370 degrees is the same arc as -10 -> 10 degrees, and so is
  // 710 -> 730.
  const double deg = pi / 180.0;
  const ProblemModel plain = arc_element(1, 0.0, 2.0, 1.0, 1.0, double(-10 * deg), double(10 * deg));
  const FieldCoefficients fp = field_kernel(plain, 1.3, 2.05, 0, 1, tables, 0);
  const PotentialCoefficients pp = potential_kernel(plain, 1.3, 2.05, 0, 1, tables);
  for (const double turn : {360.0, 720.0, -360.0}) {
    const ProblemModel m =
        arc_element(1, 0.0, 2.0, 1.0, 1.0, double((turn - 10.0) * deg), double((turn + 10.0) * deg));
    EXPECT_NEAR(element_range(m, 0).t1 - element_range(m, 0).t0, 20.0 * deg, 1e-12);
    const FieldCoefficients f = field_kernel(m, 1.3, 2.05, 0, 1, tables, 0);
    EXPECT_NEAR(f.a_s, fp.a_s, 1e-9 * std::fabs(fp.a_s)) << turn;
    EXPECT_NEAR(f.b_e, fp.b_e, 1e-9 * std::fabs(fp.b_e)) << turn;
    EXPECT_NEAR(potential_kernel(m, 1.3, 2.05, 0, 1, tables).c_s, pp.c_s, 1e-9 * std::fabs(pp.c_s)) << turn;
  }
}

TEST(CoefficientKernels, subdivision_resolves_the_field_just_off_an_element) {
  // Strip of width L = 1 (density 1 over eps0) with a point 0.002 above its
  // middle: Ey = atan(L / 2y) / pi (nearly the sheet value 1/2), less the
  // image's pull from 2 below.
  const double y0 = 1.0, y = 0.002;
  const ProblemModel m = straight_element(0, 0.0, double(y0), 1.0, double(y0));
  const double image = (std::atan(0.5 / (2.0 * y0 + y)) * 2.0) / (2.0 * pi);
  const double exact = std::atan(0.5 / y) / pi - image;
  const FieldCoefficients fine = field_kernel(m, 0.5, double(y0 + y), 0, 1, tables, integration_mode_fine);
  const FieldCoefficients coarse = field_kernel(m, 0.5, double(y0 + y), 0, 1, tables, 0);
  EXPECT_NEAR(double(fine.b_s) + fine.b_e, exact, 2e-3 * exact);
  EXPECT_GT(std::fabs(double(coarse.b_s) + coarse.b_e - exact), 0.05 * exact);
  EXPECT_EQ(near_element_mode(m, 2, 0, 1, 0), 0);  // node 2: the margin slot at (0, 0), far away
}

// Far from an element the kernels take 8 points (4 lengths and more) or 4
// (straight elements and circular arcs, 64 lengths and more, on arcs by the
// distance of the integrand's singularity in the parameter). Against the
// same element kept on 16 points (its stored rule told that it is never
// far), potential and field agree to the last digits: the largest
// difference measured is 1.2e-15 of the coefficients' sum, and 4 points at
// 32 lengths (2.9e-15) or on the plain distance of an arc would fail.
TEST(CoefficientKernels, fewer_points_far_away_keep_the_coefficients_to_the_last_digits) {
  const double deg = pi / 180.0;
  struct Case {
    const char* name;
    ProblemModel model;
  };
  double worst = 0.0;
  for (const int geometry : {1, 0}) {
    const Case cases[] = {
        {"line along r", straight_element(geometry, 0.6, 1.9, 0.7, 1.9)},
        {"angled line", straight_element(geometry, 0.6, 1.9, 0.7, 2.1)},
        {"arc of 1 degree", arc_element(geometry, 0.0, 2.0, 1.0, 1.0, 20.0 * deg, 21.0 * deg)},
        {"arc of 10 degrees", arc_element(geometry, 0.0, 2.0, 1.0, 1.0, 0.0, 10.0 * deg)},
        {"arc of 30 degrees", arc_element(geometry, 0.0, 2.0, 1.0, 1.0, -40.0 * deg, -10.0 * deg)},
        {"ellipse arc of 10 degrees", arc_element(geometry, 0.0, 2.0, 1.0, 0.4, 0.0, 10.0 * deg)},
    };
    for (const Case& c : cases) {
      ConstantTables prepared = make_constant_tables();
      prepare_element_rules(c.model, prepared);
      ConstantTables sixteen = prepared;
      sixteen.element_rules[0].length = HUGE_VAL;
      sixteen.element_rules[0].farthest_reach2 = HUGE_VAL;
      const double mr = 0.5 * (c.model.node_r[0] + c.model.node_r[1]);
      const double mz = 0.5 * (c.model.node_z[0] + c.model.node_z[1]);
      const double length = prepared.element_rules[0].length;
      // Upwards, where the field of the charge and of its image do not cancel
      // (which would magnify the rounding of either sum alike).
      for (const double lengths : {4.5, 60.0, 70.0, 150.0}) {
        for (const double direction : {45.0, 100.0, 135.0}) {
          const double r = mr + lengths * length * std::cos(direction * deg);
          const double z = mz + lengths * length * std::sin(direction * deg);
          if (z < 0.1 || (geometry == 1 && r < 0.1)) continue;
          const ElementCoefficients got = element_kernels(c.model, r, z, 0, 1, prepared, 0);
          const ElementCoefficients want = element_kernels(c.model, r, z, 0, 1, sixteen, 0);
          const double field_scale = std::fabs(want.field.a_s) + std::fabs(want.field.b_s) +
                                     std::fabs(want.field.a_e) + std::fabs(want.field.b_e);
          const double potential_scale = std::fabs(want.potential.c_s) + std::fabs(want.potential.c_e);
          const std::pair<double, double> field[] = {{got.field.a_s, want.field.a_s}, {got.field.a_e, want.field.a_e},
                                                     {got.field.b_s, want.field.b_s}, {got.field.b_e, want.field.b_e}};
          double here = 0.0;
          for (const auto& [g, w] : field) here = std::max(here, std::fabs(g - w) / field_scale);
          here = std::max({here, std::fabs(got.potential.c_s - want.potential.c_s) / potential_scale,
                           std::fabs(got.potential.c_e - want.potential.c_e) / potential_scale});
          EXPECT_LT(here, 2e-15) << c.name << " geometry " << geometry << " at " << lengths << " lengths";
          worst = std::max(worst, here);
        }
      }
    }
  }
  EXPECT_GT(worst, 0.0);  // the two rules did differ somewhere
}

// The 16-, 8- and 4-point rules, the graded rule at either end node and the
// sub-intervals give the same bits on every instruction-set path (eight
// lanes, in AVX-512 and in the baseline; four; the baseline), one element
// alone in its batch of copies.
TEST(CoefficientKernels, every_lane_path_gives_every_rule_the_same_bits) {
  const double deg = pi / 180.0;
  std::vector<LanePath> paths;
  for (const LanePath path : {LanePath::avx2, LanePath::avx512, LanePath::eight_lanes_portable})
    if (lane_path_available(path)) paths.push_back(path);
  if (!lane_path_available(LanePath::avx512))
    std::printf("no AVX-512 on this processor: eight lanes compared in the baseline instruction set only\n");
  int compared = 0;
  for (const int geometry : {1, 0}) {
    const ProblemModel models[] = {
        straight_element(geometry, 0.6, 1.9, 0.7, 2.1),
        arc_element(geometry, 0.0, 2.0, 1.0, 1.0, 20.0 * deg, 21.0 * deg),
        arc_element(geometry, 0.0, 2.0, 1.0, 0.4, 0.0, 10.0 * deg),
        arc_element(geometry, 0.0, 1.0, 0.5, 0.5, 90.0 * deg, 180.0 * deg),
    };
    for (const ProblemModel& model : models) {
      ConstantTables prepared = make_constant_tables();
      prepare_element_rules(model, prepared);
      const double mr = 0.5 * (model.node_r[0] + model.node_r[1]);
      const double mz = 0.5 * (model.node_z[0] + model.node_z[1]);
      const double length = prepared.element_rules[0].length;
      std::vector<std::pair<double, double>> points = {{model.node_r[0], model.node_z[0]},
                                                       {model.node_r[1], model.node_z[1]}};
      for (const double lengths : {0.01, 0.3, 2.0, 4.5, 70.0, 1000.0})
        for (const double direction : {45.0, 100.0, 200.0})
          points.push_back({mr + lengths * length * std::cos(direction * deg),
                            mz + lengths * length * std::sin(direction * deg)});
      for (const auto& [r, z] : points) {
        for (const int mode : {0, integration_mode_medium, integration_mode_fine}) {
          const RowElement element{0, 1, mode};
          ElementCoefficients want;
          element_row(model, r, z, std::span(&element, 1), prepared, KernelSet::both, std::span(&want, 1),
                      LanePath::portable);
          for (const LanePath path : paths) {
            ElementCoefficients got;
            element_row(model, r, z, std::span(&element, 1), prepared, KernelSet::both, std::span(&got, 1), path);
            const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
            EXPECT_TRUE(same(got.potential.c_s, want.potential.c_s) && same(got.potential.c_e, want.potential.c_e) &&
                        same(got.field.a_s, want.field.a_s) && same(got.field.a_e, want.field.a_e) &&
                        same(got.field.b_s, want.field.b_s) && same(got.field.b_e, want.field.b_e))
                << "geometry " << geometry << " at (" << r << ", " << z << ") mode " << mode << " path "
                << int(path);
            ++compared;
          }
        }
      }
    }
  }
  if (!paths.empty()) {
    EXPECT_GT(compared, 300);
  }
}

TEST(CoefficientKernels, near_element_mode_depends_on_distance_and_on_the_foot_of_the_perpendicular) {
  const struct {
    double r, z;
    int expected;
  } cases[] = {
      {0.5, 1.005, integration_mode_fine},   // 0.5 % of L above the middle
      {0.5, 1.05, integration_mode_medium},  // 5 %
      {0.5, 1.2, 0},                         // 20 %: one interval
      {1.2, 1.005, 0},                       // close to the line, beyond the element's end
  };
  for (const auto& c : cases) {
    ProblemModel m = straight_element(0, 0.0, 1.0, 1.0, 1.0);
    m.node_r[2] = c.r, m.node_z[2] = c.z;
    EXPECT_EQ(near_element_mode(m, 2, 0, 1, 0), c.expected) << c.r << " " << c.z;
  }
}

TEST(CoefficientKernels, axis_rules_hold_in_axisymmetric_geometry_only) {
  // Axisymmetric: a point left of the axis is the point on the axis, where
  // the radial field vanishes.
  const ProblemModel ring = straight_element(1, 0.5, 1.0, 0.5, 1.4);
  const FieldCoefficients left = field_kernel(ring, -0.2, 1.1, 0, 1, tables, 0);
  const FieldCoefficients axis = field_kernel(ring, 0.0, 1.1, 0, 1, tables, 0);
  EXPECT_EQ(left.a_s, 0.0);
  EXPECT_EQ(left.b_s, axis.b_s);
  EXPECT_EQ(potential_kernel(ring, -0.2, 1.1, 0, 1, tables).c_e, potential_kernel(ring, 0.0, 1.1, 0, 1, tables).c_e);
  // Planar: mirroring element and point across x = 0 mirrors the field.
  const ProblemModel right = straight_element(0, 0.1, 1.0, 0.5, 1.4);
  const ProblemModel mirrored = straight_element(0, -0.1, 1.0, -0.5, 1.4);
  for (const double x : {0.0, 0.3}) {
    const FieldCoefficients fr = field_kernel(right, x, 1.3, 0, 1, tables, 0);
    const FieldCoefficients fm = field_kernel(mirrored, -x, 1.3, 0, 1, tables, 0);
    EXPECT_NE(fr.a_s, 0.0) << x;  // a planar point at x = 0 has an x field
    EXPECT_NEAR(fm.a_s, -fr.a_s, 1e-5 * std::fabs(fr.a_s)) << x;
    EXPECT_NEAR(fm.b_e, fr.b_e, 1e-5 * std::fabs(fr.b_e)) << x;
    EXPECT_NEAR(potential_kernel(mirrored, -x, 1.3, 0, 1, tables).c_s,
                potential_kernel(right, x, 1.3, 0, 1, tables).c_s, 1e-6);
  }
}

TEST(CoefficientKernels, prepared_junction_angles_keep_the_tangent_and_the_coefficients) {
  // Open boundary of two angled segments meeting at node 1; element 0 ends
  // segment 0 (junction 0). Its angle as described, 135 degrees, becomes
  // -45 degrees from its end points.
  const double deg = pi / 180.0;
  ProblemModel m = straight_element(0, 0.8, 1.0, 0.5, 1.3);
  m.element_angle[0] = double(135 * deg);
  m.last_junction[0] = 0;
  m.junction_element[0] = {0};
  m.junction_node[0] = {1};
  m.junction_param[0] = {1.3};
  const FieldCoefficients before = field_kernel(m, 0.3, 0.9, 0, 1, tables, 0);
  prepare_kernel_geometry(m);
  EXPECT_NEAR(m.element_angle[0], -45 * deg, 1e-6);
  const FieldCoefficients after = field_kernel(m, 0.3, 0.9, 0, 1, tables, 0);
  EXPECT_NEAR(after.a_s, before.a_s, 1e-5 * std::fabs(before.a_s));
  EXPECT_NEAR(after.b_e, before.b_e, 1e-5 * std::fabs(before.b_e));
  // Axisymmetric nodes left of the axis are moved onto it; planar ones stay.
  ProblemModel axi = straight_element(1, -0.1, 1.0, 0.5, 1.0);
  ProblemModel flat = straight_element(0, -0.1, 1.0, 0.5, 1.0);
  prepare_kernel_geometry(axi);
  prepare_kernel_geometry(flat);
  EXPECT_EQ(axi.node_r[0], 0.0);
  EXPECT_EQ(flat.node_r[0], -0.1);
}

}  // namespace
