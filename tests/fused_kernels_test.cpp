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
#include "tests/kernel_fixtures.h"

namespace {

using namespace kernel_fixtures;

std::uint32_t bits(float v) {
  std::uint32_t b = 0;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

struct Shape {
  std::string name;
  ProblemModel model;
};

std::vector<Shape> shapes(int geometry) {
  const float deg = static_cast<float>(pi / 180.0);
  return {
      {"along r", straight_element(geometry, 0.2f, 0.5f, 0.9f, 0.5f)},
      {"along z", straight_element(geometry, 0.4f, 0.1f, 0.4f, 1.3f)},
      {"angled", straight_element(geometry, 0.1f, 0.2f, 0.8f, 1.1f)},
      {"angled backwards", straight_element(geometry, 0.8f, 1.1f, 0.1f, 0.2f)},
      {"quarter circle", arc_element(geometry, 0.0f, 2.0f, 1.0f, 1.0f, -90.0f * deg, 0.0f)},
      {"ellipse across angle zero", arc_element(geometry, 0.5f, 1.0f, 0.3f, 0.2f, 350.0f * deg, 10.0f * deg)},
      {"arc reaching the axis", arc_element(geometry, 0.0f, 1.0f, 0.5f, 0.5f, 90.0f * deg, 180.0f * deg)},
  };
}

TEST(FusedKernels, give_the_coefficients_of_the_separate_kernels_bit_for_bit) {
  const std::vector<std::pair<float, float>> points = {
      {0.3f, 0.7f},  {0.0f, 0.5f},    {-0.2f, 0.8f}, {1e-7f, 1.0f}, {0.55f, 0.5f}, {0.2f, 0.5f},
      {0.4f, 0.75f}, {0.45f, 1.0f},   {2.0f, 3.0f},  {0.5f, 0.0f},  {0.7f, 1.21f}, {0.35f, 0.6500001f},
      {0.8f, 1.0f},  {0.0f, 2.0f},    {0.71f, 1.29f}, {0.5f, 1.5f},
  };
  int compared = 0;
  for (const int geometry : {1, 0}) {
    for (Shape& shape : shapes(geometry)) {
      // The element's own nodes are field points too.
      std::vector<std::pair<float, float>> all = points;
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
