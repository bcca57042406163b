// The fused element kernels (both coefficients of an element from shared
// Gauss points) against potential_kernel and field_kernel called on their
// own: the same floats bit for bit, for every element shape, in both
// geometries, at points on, near and far from the element, on the axis and
// left of it, and for every integration mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "solver/numerics/coefficient_kernels.h"
#include "solver/numerics/elliptic_integrals.h"
#include "tests/support/kernel_fixtures.h"

namespace {

using namespace kernel_fixtures;

// Computes the same element coefficients by several routes and requires the results to agree in
// their bit patterns. The models come from the fixtures' single elements or from half_circle and
// half_ring_circle, and prepare_element_rules may then add stored rules to the constant tables.
// The references are the separate kernels, element_kernels on one element, a scalar formula
// written out here, or the portable path; the results under test come from element_kernels or from
// element_row, which works a whole row. A model must have its final nodes before its tables are
// prepared, since the tests use both together.
std::uint64_t bits(double v) {
  std::uint64_t b = 0;
  // Comparing integers is stricter than comparing doubles: 0.0 and -0.0 are equal as doubles but
  // differ here, while a not-a-number equals itself if its bits are the same.
  std::memcpy(&b, &v, sizeof b);
  return b;
}

struct Shape {
  std::string name;
  ProblemModel model;
};

std::vector<Shape> shapes(int geometry) {
  const double deg = static_cast<double>(pi / 180.0);
  // One slanted segment is listed in both directions, so a mix-up of start and end coefficients
  // can't hide behind symmetry. The ellipse runs from 350 to 10 degrees, so its end angle is
  // smaller than its start angle.
  return {
      {"along r", straight_element(geometry, 0.2, 0.5, 0.9, 0.5)},
      {"along z", straight_element(geometry, 0.4, 0.1, 0.4, 1.3)},
      {"angled", straight_element(geometry, 0.1, 0.2, 0.8, 1.1)},
      {"angled backwards", straight_element(geometry, 0.8, 1.1, 0.1, 0.2)},
      {"quarter circle", arc_element(geometry, 0.0, 2.0, 1.0, 1.0, -90.0 * deg, 0.0)},
      {"ellipse across angle zero", arc_element(geometry, 0.5, 1.0, 0.3, 0.2, 350.0 * deg, 10.0 * deg)},
      {"arc reaching the axis", arc_element(geometry, 0.0, 1.0, 0.5, 0.5, 90.0 * deg, 180.0 * deg)},
  };
}

TEST(FusedKernels, give_the_coefficients_of_the_separate_kernels_bit_for_bit) {
  // Several points sit on particular shapes: (0.55, 0.5) is inside the element along r and (0.2,
  // 0.5) is its start, while (0.4, 0.75) is on the element along z. The point at r = 1e-7 is just
  // off the axis.
  const std::vector<std::pair<double, double>> points = {
      {0.3, 0.7},  {0.0, 0.5},    {-0.2, 0.8}, {1e-7, 1.0}, {0.55, 0.5}, {0.2, 0.5},
      {0.4, 0.75}, {0.45, 1.0},   {2.0, 3.0},  {0.5, 0.0},  {0.7, 1.21}, {0.35, 0.6500001},
      {0.8, 1.0},  {0.0, 2.0},    {0.71, 1.29}, {0.5, 1.5},
  };
  int compared = 0;
  for (const int geometry : {1, 0}) {
    for (Shape& shape : shapes(geometry)) {
      // The element's own nodes are field points too.
      std::vector<std::pair<double, double>> all = points;
      // Taken from the model and not typed as literals, so the field point equals the end node
      // exactly, whatever rounding produced the node.
      all.push_back({shape.model.node_r[0], shape.model.node_z[0]});
      all.push_back({shape.model.node_r[1], shape.model.node_z[1]});
      for (const auto& [r, z] : all) {
        for (const int mode : {0, 2, 3, integration_mode_medium, integration_mode_fine}) {
          // These tables don't go through prepare_element_rules, so the three calls below run
          // without stored element rules.
          const ConstantTables tables = make_constant_tables();
          // potential_kernel takes no mode, so the fused potential must match this same value
          // whichever mode the field part is asked for.
          const PotentialCoefficients c = potential_kernel(shape.model, r, z, 0, 1, tables);
          const FieldCoefficients f = field_kernel(shape.model, r, z, 0, 1, tables, mode);
          const ElementCoefficients both = element_kernels(shape.model, r, z, 0, 1, tables, mode);
          // std::to_string prints six decimals, so the point (1e-7, 1.0) appears in a failure
          // message as (0.000000, 1.000000).
          const std::string where = shape.name + " geometry " + std::to_string(geometry) + " at (" +
                                    std::to_string(r) + ", " + std::to_string(z) + ") mode " + std::to_string(mode);
          EXPECT_EQ(bits(both.potential.c_s), bits(c.c_s)) << where;
          EXPECT_EQ(bits(both.potential.c_e), bits(c.c_e)) << where;
          EXPECT_EQ(bits(both.field.a_s), bits(f.a_s)) << where;
          EXPECT_EQ(bits(both.field.a_e), bits(f.a_e)) << where;
          EXPECT_EQ(bits(both.field.b_s), bits(f.b_s)) << where;
          EXPECT_EQ(bits(both.field.b_e), bits(f.b_e)) << where;
          ++compared;
        }
      }
    }
  }
  // Guards against loops that quietly compare nothing: 2 geometries, 7 shapes, 18 points (16
  // listed and 2 nodes) and 5 modes make 1260 comparisons.
  EXPECT_GT(compared, 1000);
}

// A row of many elements, worked four to a batch with whatever elements
// fall beside each one, gives every element the bits it has on its own, with
// or without stored rules: near, far, graded and sub-interval elements mixed.
ProblemModel half_circle(int geometry, int elements) {
  ProblemModel m;
  m.geometry = geometry == 1 ? Geometry::axisymmetric : Geometry::planar;
  // These are last indices, not counts: one boundary has last index 0, and 23 elements have nodes
  // 0 to 23.
  m.last_boundary = 0;
  m.last_node = elements;
  // Capacity is requested before the indexed writes below, which reach index 0 of the boundary
  // arrays and index `elements` of the node arrays.
  ensure_boundary_capacity(m, 0);
  ensure_node_capacity(m, elements);
  m.boundary_type[0] = BoundaryKind::known_potential;
  m.boundary_closed[0] = 0;
  m.segment_count[0] = 1;
  m.last_junction[0] = -1;
  // For 23 elements this is {0, 22, 23}: the first node, the node where the last element starts
  // and the last node.
  m.boundary_node_range = {0, elements - 1, elements};
  // Called once the counts and the node range are set, and before the loop fills the node arrays;
  // keep this order when adding fields.
  resize_after_reading(m);
  for (int n = 0; n <= elements; ++n) {
    // t runs from -pi/2 to pi/2, so the nodes go from the bottom of the ellipse, near (0, 1.4),
    // through (0.8, 2.0) to the top, near (0, 2.6). It is the parameter of the ellipse and not the
    // polar angle, and node_param must hold the same t that gave the coordinates.
    const double t = -pi / 2.0 + pi * n / elements;
    m.node_r[n] = 0.8 * std::cos(t);
    m.node_z[n] = 2.0 + 0.6 * std::sin(t);
    m.node_param[n] = t;
    m.element_type[n] = ElementKind::arc;
    m.element_rc[n] = 0.0, m.element_zc[n] = 2.0, m.element_a[n] = 0.8, m.element_b[n] = 0.6;
  }
  return m;
}

// The rules are derived from the model as it stands at this call. Moving nodes or changing radii
// afterwards would leave tables that describe the old elements.
ConstantTables prepared_tables(const ProblemModel& model) {
  ConstantTables t = make_constant_tables();
  prepare_element_rules(model, t);
  return t;
}

// Every element of the model, some with the sub-interval modes.
std::vector<RowElement> mixed_mode_elements(const ProblemModel& model) {
  std::vector<RowElement> elements = row_elements(model);
  // With 23 elements, k = 1, 6, 11, 16 and 21 get the medium mode, k = 3, 10 and 17 the fine one,
  // and the other 15 stay at mode 0. Where both conditions hold, as at k = 31, medium wins because
  // it is tested first.
  for (std::size_t k = 0; k < elements.size(); ++k)
    elements[k].mode = k % 5 == 1 ? integration_mode_medium : (k % 7 == 3 ? integration_mode_fine : 0);
  return elements;
}

TEST(FusedKernels, a_row_gives_every_element_its_own_bits) {
  for (const int geometry : {1, 0}) {
    const ProblemModel model = half_circle(geometry, 23);
    const ConstantTables prepared = prepared_tables(model);
    const ConstantTables plain = make_constant_tables();
    const std::vector<RowElement> elements = mixed_mode_elements(model);
    ASSERT_EQ(elements.size(), 23u);
    // A node of the model as field point puts the elements on either side of it in contact with
    // the point, while the others in the row lie at growing distances.
    const double node_r = model.node_r[5], node_z = model.node_z[5];
    for (const auto& [r, z] : std::vector<std::pair<double, double>>{
             {node_r, node_z}, {0.79, 2.01}, {0.0, 2.3}, {3.0, 0.4}, {0.3, 1.5}}) {
      for (const ConstantTables* tables : {&prepared, &plain}) {
        for (const KernelSet set : {KernelSet::potential, KernelSet::field, KernelSet::both}) {
          // The row is sized before the call, one slot per element, and slot k belongs to
          // elements[k].
          std::vector<ElementCoefficients> row(elements.size());
          element_row(model, r, z, elements, *tables, set, row);
          for (std::size_t k = 0; k < elements.size(); ++k) {
            const RowElement& el = elements[k];
            // The element on its own is always worked for both kinds of coefficients, so this one
            // reference serves all three kernel sets. It uses the same tables and mode as the row.
            const ElementCoefficients alone = element_kernels(model, r, z, el.s, el.e, *tables, el.mode);
            const std::string where = "geometry " + std::to_string(geometry) + " at (" + std::to_string(r) + ", " +
                                      std::to_string(z) + ") element " + std::to_string(k);
            // A row asked for the field alone is not held to any potential values, and the next
            // condition does the same for the reverse case.
            if (set != KernelSet::field) {
              EXPECT_EQ(bits(row[k].potential.c_s), bits(alone.potential.c_s)) << where;
              EXPECT_EQ(bits(row[k].potential.c_e), bits(alone.potential.c_e)) << where;
            }
            if (set != KernelSet::potential) {
              EXPECT_EQ(bits(row[k].field.a_s), bits(alone.field.a_s)) << where;
              EXPECT_EQ(bits(row[k].field.b_e), bits(alone.field.b_e)) << where;
            }
          }
        }
      }
    }
  }
}

// The coefficients of one ring element at (rp, zp), point by point in the
// order of the rule, from the element's stored rule: what the batches must
// give whatever stages they split the arithmetic into (one operation out of
// its place, or one sum taken in another order, changes the last bits).
ElementCoefficients ring_formula(const ElementRule& rule, double rp, double zp) {
  // Distances are measured from the rule's centre and compared as squares, so choosing a rule
  // needs no square root.
  const double dr = rp - rule.centre_r, dz = zp - rule.centre_z;
  const double distance2 = dr * dr + dz * dz;
  const double reach = 4.0 * rule.length;
  const double *r_of = rule.r.data(), *z_of = rule.z.data(), *ws_of = rule.w_start.data(), *we_of = rule.w_end.data();
  int count = gauss_point_count;
  // The farthest rule is tested first. A point can pass both tests, and in the other order it
  // would take the 8-point rule instead of the 4-point one.
  if (distance2 >= rule.farthest_reach2) {
    r_of = rule.farthest_r.data(), z_of = rule.farthest_z.data();
    ws_of = rule.farthest_w_start.data(), we_of = rule.farthest_w_end.data();
    count = farthest_point_count;
  } else if (distance2 >= reach * reach) {
    r_of = rule.far_r.data(), z_of = rule.far_z.data(), ws_of = rule.far_w_start.data(), we_of = rule.far_w_end.data();
    count = far_point_count;
  }
  // Uses the same lane code for K and E that the project supplies, since another implementation
  // could round differently. Every lane holds the same argument, so lane 0 is the answer.
  const auto integrals = [](double parameter) {
    const EllipticLanes<lanes::Lanes> v = complete_elliptic_lanes(lanes::broadcast(parameter), true);
    return std::pair<double, double>{v.k[0], v.e[0]};
  };
  double c_start = 0.0, c_end = 0.0, a_start = 0.0, a_end = 0.0, b_start = 0.0, b_end = 0.0;
  for (int i = 0; i < count; ++i) {
    const double r = r_of[i], z = z_of[i];
    // e is the height above the source ring and s the height above its mirror image in the plane z
    // = 0. Names ending in 1 belong to the ring, those ending in 2 to the image, whose share is
    // subtracted. At zp = 0, e and s differ only in sign, so the two potential terms cancel
    // exactly.
    const double d = rp - r, e = zp - z, s = zp + z;
    const double d2 = d * d;
    const double r1 = d2 + e * e, r2 = d2 + s * s;
    const double sum_r = r + rp;
    const double sum_r2 = sum_r * sum_r;
    const double far1 = sum_r2 + e * e, far2 = sum_r2 + s * s;
    const double inv_far1 = 1.0 / far1, inv_far2 = 1.0 / far2;
    // Equal to 1 / sqrt(far1) in exact arithmetic, but rounded differently. Simplifying it would
    // change the last bits.
    const double inv_m1 = std::sqrt(far1) * inv_far1, inv_m2 = std::sqrt(far2) * inv_far2;
    const bool ring = rp * r > 0.0;
    // The argument r1 / far1 is the complementary parameter, 1 - 4 r rp / far1. On the axis it is
    // 1, where K and E are both pi / 2, and the condition also sends points left of the axis
    // there.
    const auto [k1, e_1] = integrals(ring ? r1 * inv_far1 : 1.0);
    const auto [k2, e_2] = integrals(ring ? r2 * inv_far2 : 1.0);
    const double g_c = r * (k1 * inv_m1 - k2 * inv_m2);
    // Multiplying by the reciprocal is not the same as dividing, bit for bit. r1 must not be zero,
    // so the field point may not coincide with a Gauss point.
    const double e1 = e_1 * (1.0 / r1), e2 = e_2 * (1.0 / r2);
    const double g_b = r * (e * e1 * inv_m1 - s * e2 * inv_m2);
    // This is r * r - rp * rp in factored form: with r = 0.7 and rp = 0.3, d is -0.4 and sum_r is
    // 1.0, which gives 0.4 = 0.49 - 0.09.
    const double rr = -d * sum_r;
    const double g_a = r * ((k1 - (rr + e * e) * e1) * inv_m1 - (k2 - (rr + s * s) * e2) * inv_m2);
    // Each point's value is shared between the two ends of the element through the start and end
    // weights, and the sums grow strictly in the order of the points.
    c_start = c_start + g_c * ws_of[i];
    c_end = c_end + g_c * we_of[i];
    a_start = a_start + g_a * ws_of[i];
    a_end = a_end + g_a * we_of[i];
    b_start = b_start + g_b * ws_of[i];
    b_end = b_end + g_b * we_of[i];
  }
  // r_norm carries the factor rp, so this formula serves only field points off the axis; the
  // smallest r the test passes in is 0.02.
  const double potential_norm = pi * rule.span, z_norm = pi * rule.span, r_norm = 2.0 * pi * rp * rule.span;
  ElementCoefficients out;
  out.potential = {rule.sign * (c_start * rule.factor) / potential_norm,
                   rule.sign * (c_end * rule.factor) / potential_norm};
  out.field = {rule.sign * (a_start * rule.factor) / r_norm, rule.sign * (a_end * rule.factor) / r_norm,
               rule.sign * (b_start * rule.factor) / z_norm, rule.sign * (b_end * rule.factor) / z_norm};
  return out;
}

// A half circle of many short elements (a circle: far enough away, its
// elements take the 4-point rule).
ProblemModel half_ring_circle(int elements) {
  // half_circle supplies the centre, the parameters and the boundary data. The loop must replace
  // the node coordinates and both radii together, or the arcs would no longer pass through their
  // nodes.
  ProblemModel m = half_circle(1, elements);
  for (int n = 0; n <= elements; ++n) {
    const double t = m.node_param[n];
    m.node_r[n] = 0.7 * std::cos(t);
    m.node_z[n] = 2.0 + 0.7 * std::sin(t);
    m.element_a[n] = 0.7, m.element_b[n] = 0.7;
  }
  return m;
}

// Every path and every set of coefficients gives a ring row the bits of the
// formula above, at points that take every plain rule (16, 8 and 4 points),
// inside and outside the surface and close to the axis.
TEST(FusedKernels, a_ring_row_is_the_formula_summed_point_by_point) {
  // Each of the 400 arcs is about 0.7 * pi / 400 = 0.0055 long. Three of the points below lie
  // within 0.013 of the circle, which brings a few elements each into the 16-point rule.
  const ProblemModel model = half_ring_circle(400);
  const ConstantTables tables = prepared_tables(model);
  const std::vector<RowElement> elements = row_elements(model);
  int rules_seen[3] = {0, 0, 0};  // 16, 8 and 4 points
  for (const auto& [r, z] : std::vector<std::pair<double, double>>{{0.3, 2.0}, {1.5, 1.0}, {0.69, 2.05}, {0.02, 3.1}, {0.71, 1.95}, {0.45, 2.52}}) {
    std::vector<ElementCoefficients> want(elements.size());
    for (std::size_t k = 0; k < elements.size(); ++k) {
      // Stored rules are indexed by the start node of the element, not by its position in the row.
      const ElementRule& rule = tables.element_rules[std::size_t(elements[k].s)];
      want[k] = ring_formula(rule, r, z);
      const double dr = r - rule.centre_r, dz = z - rule.centre_z;
      const double distance2 = dr * dr + dz * dz, reach = 4.0 * rule.length;
      // Repeats the choice made in ring_formula, in the same order, to record which rule each
      // element took. If one changes, the other must follow.
      ++rules_seen[distance2 >= rule.farthest_reach2 ? 2 : (distance2 >= reach * reach ? 1 : 0)];
    }
    for (const LanePath path : {LanePath::portable, LanePath::avx2, LanePath::avx512, LanePath::eight_lanes_portable}) {
      // Passes over just this path, so that the others are still compared on a processor without
      // the instruction set.
      if (!lane_path_available(path)) continue;
      for (const KernelSet set : {KernelSet::potential, KernelSet::field, KernelSet::both}) {
        std::vector<ElementCoefficients> got(elements.size());
        element_row(model, r, z, elements, tables, set, got, path);
        for (std::size_t k = 0; k < elements.size(); ++k) {
          const std::string where = "at (" + std::to_string(r) + ", " + std::to_string(z) + ") element " +
                                    std::to_string(k) + " path " + std::to_string(int(path)) + " set " +
                                    std::to_string(int(set));
          if (set != KernelSet::field) {
            EXPECT_EQ(bits(got[k].potential.c_s), bits(want[k].potential.c_s)) << where;
            EXPECT_EQ(bits(got[k].potential.c_e), bits(want[k].potential.c_e)) << where;
          }
          if (set != KernelSet::potential) {
            EXPECT_EQ(bits(got[k].field.a_s), bits(want[k].field.a_s)) << where;
            EXPECT_EQ(bits(got[k].field.a_e), bits(want[k].field.a_e)) << where;
            EXPECT_EQ(bits(got[k].field.b_s), bits(want[k].field.b_s)) << where;
            EXPECT_EQ(bits(got[k].field.b_e), bits(want[k].field.b_e)) << where;
          }
        }
      }
    }
  }
  // Fails if a change to the points or thresholds leaves one of the three rules almost untested,
  // even when every bit comparison passes.
  for (const int seen : rules_seen) EXPECT_GT(seen, 20);
}

// Every instruction-set path gives a row the bits of the portable one: the
// eight lanes of AVX-512 (and the same loops in the baseline instruction
// set, which every processor runs), the four of AVX2 and the fastest the
// processor has. Rows of 23 and 61 elements leave batches of every size and fill,
// with near, far, farthest, graded and sub-interval elements.
class EveryLanePath : public testing::TestWithParam<LanePath> {};

TEST_P(EveryLanePath, gives_a_row_the_bits_of_the_portable_path) {
  const LanePath path = GetParam();
  // GTEST_SKIP returns from the test body, and the path is reported as skipped instead of passed.
  if (!lane_path_available(path)) GTEST_SKIP() << "this processor lacks the instruction set of the path";
  int compared = 0;
  for (const int geometry : {1, 0}) {
    // Neither count is a multiple of 4 or 8: 23 is 5 * 4 + 3 and 2 * 8 + 7, while 61 is 15 * 4 + 1
    // and 7 * 8 + 5.
    for (const int count : {23, 61}) {
      const ProblemModel model = half_circle(geometry, count);
      const ConstantTables prepared = prepared_tables(model);
      const ConstantTables plain = make_constant_tables();
      const std::vector<RowElement> elements = mixed_mode_elements(model);
      for (const auto& [r, z] : std::vector<std::pair<double, double>>{{model.node_r[5], model.node_z[5]},
                                                                       {model.node_r[0], model.node_z[0]},
                                                                       {0.79, 2.01},
                                                                       {0.0, 2.3},
                                                                       {-0.1, 2.3},
                                                                       {3.0, 0.4},
                                                                       {0.3, 1.5},
                                                                       {40.0, 90.0}}) {
        for (const ConstantTables* tables : {&prepared, &plain}) {
          for (const KernelSet set : {KernelSet::potential, KernelSet::field, KernelSet::both}) {
            // Both vectors start from the same values, which matters because all six coefficients
            // are compared below whatever the set asked for.
            std::vector<ElementCoefficients> want(elements.size()), got(elements.size());
            element_row(model, r, z, elements, *tables, set, want, LanePath::portable);
            element_row(model, r, z, elements, *tables, set, got, path);
            for (std::size_t k = 0; k < elements.size(); ++k) {
              const std::string where = "geometry " + std::to_string(geometry) + " at (" + std::to_string(r) + ", " +
                                        std::to_string(z) + ") element " + std::to_string(k) + " of " +
                                        std::to_string(count);
              const double want_values[] = {want[k].potential.c_s, want[k].potential.c_e, want[k].field.a_s,
                                            want[k].field.a_e,     want[k].field.b_s,     want[k].field.b_e};
              const double got_values[] = {got[k].potential.c_s, got[k].potential.c_e, got[k].field.a_s,
                                           got[k].field.a_e,     got[k].field.b_s,     got[k].field.b_e};
              for (int v = 0; v < 6; ++v) EXPECT_EQ(bits(got_values[v]), bits(want_values[v])) << where << " value " << v;
              ++compared;
            }
          }
        }
      }
    }
  }
  // For each path that runs, 2 geometries, 23 + 61 elements, 8 points, 2 tables and 3 sets make
  // 8064 compared elements.
  EXPECT_GT(compared, 3000);
}

// The portable path is left out because it is the reference the others are compared with.
INSTANTIATE_TEST_SUITE_P(FusedKernels, EveryLanePath,
                         testing::Values(LanePath::avx2, LanePath::avx512, LanePath::eight_lanes_portable,
                                         LanePath::fastest),
                         [](const testing::TestParamInfo<LanePath>& path) {
                           // The returned names become part of the test names, so they must be
                           // unique and use only letters, digits and underscores. Without a
                           // default case, compilers that check enum switches can warn when a path
                           // is added but not named here.
                           switch (path.param) {
                             case LanePath::avx2: return std::string("avx2");
                             case LanePath::avx512: return std::string("avx512");
                             case LanePath::fastest: return std::string("fastest");
                             case LanePath::eight_lanes_portable: return std::string("eight_lanes_portable");
                             case LanePath::portable: break;
                           }
                           return std::string("portable");
                         });

}  // namespace
