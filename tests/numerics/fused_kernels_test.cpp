// The fused element kernels (both coefficients of an element from shared
// Gauss points) against potential_kernel and field_kernel called on their
// own: the same floats bit for bit, for every element shape, in both
// geometries, at points on, near and far from the element, on the axis and
// left of it, and for every integration mode.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "solver/numerics/coefficient_kernels.h"
#include "tests/support/kernel_fixtures.h"

namespace {

using namespace kernel_fixtures;

std::uint32_t bits(double v) {
  std::uint32_t b = 0;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

struct Shape {
  std::string name;
  ProblemModel model;
};

std::vector<Shape> shapes(int geometry) {
  const double deg = static_cast<double>(pi / 180.0);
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
      all.push_back({shape.model.node_r[0], shape.model.node_z[0]});
      all.push_back({shape.model.node_r[1], shape.model.node_z[1]});
      for (const auto& [r, z] : all) {
        for (const int mode : {0, 2, 3, integration_mode_medium, integration_mode_fine}) {
          const ConstantTables tables = make_constant_tables();
          const PotentialCoefficients c = potential_kernel(shape.model, r, z, 0, 1, tables);
          const FieldCoefficients f = field_kernel(shape.model, r, z, 0, 1, tables, mode);
          const ElementCoefficients both = element_kernels(shape.model, r, z, 0, 1, tables, mode);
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
  EXPECT_GT(compared, 1000);
}

}  // namespace
