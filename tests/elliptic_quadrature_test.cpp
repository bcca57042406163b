/*
 * Checks the complete elliptic integrals K and E, as functions of the modulus k, and a 16-point
 * Gauss-Legendre rule against known values. Both draw on one constant set of tables, built before
 * the tests run and passed to each call, so the tests do not depend on their order. The integrals
 * are followed from k = 0 up to and past k = 1, where K has no finite value.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "solver/numerics/constant_tables.h"

namespace {

const ConstantTables tables = make_constant_tables();

TEST(EllipticIntegrals, AtZeroBothArePiOverTwo) {
  EXPECT_NEAR(elliptic_k(tables, 0.0), M_PI / 2, 2e-7);
  EXPECT_NEAR(elliptic_e(tables, 0.0), M_PI / 2, 2e-7);
}

TEST(EllipticIntegrals, AtOneHalfMatchPublishedValues) {
  // K(k) and E(k) for modulus k = 0.5 (m = 0.25).
  EXPECT_NEAR(elliptic_k(tables, 0.5), 1.685750354812596, 2e-7);
  EXPECT_NEAR(elliptic_e(tables, 0.5), 1.467462209339427, 2e-7);
}

TEST(EllipticIntegrals, NearOneKGrowsLikeLogarithmAndStaysContinuous) {
  // K ~ ln(4 / sqrt(1 - k^2)) as k -> 1: the formula is used right up to the
  // point where 1 - k^2 vanishes, with no jump to a frozen value.
  for (double m1 : {1e-3, 1e-5, 1e-7, 1e-9, 1e-11}) {
    const double k = std::sqrt(1.0 - m1);
    // Taking 1 - k * k from the rounded k, not from m1, gives the asymptote the same cancellation
    // error as a formula working from k.
    const double asymptote = std::log(4.0 / std::sqrt(1.0 - k * k));
    EXPECT_NEAR(elliptic_k(tables, k), asymptote, 1e-3 + 0.3 * m1 * asymptote) << "m1 = " << m1;
    EXPECT_NEAR(elliptic_e(tables, k), 1.0, 1e-2) << "m1 = " << m1;
  }
  const double k = 1.0 - 5e-8;
  // Here 1 - k^2 is about 1e-7 and K about 9.44. The bound of 9.3 lies above the fixed 9.010915
  // used at k = 1, so an early switch to that value would fail.
  EXPECT_GT(elliptic_k(tables, k), 9.3);
  EXPECT_NEAR(elliptic_k(tables, k), elliptic_k(tables, 1.0 - 5.0001e-8), 1e-3);
}

TEST(EllipticIntegrals, LimitingValuesOnlyWhereFormulaHasNoValue) {
  EXPECT_EQ(elliptic_k(tables, 1.0), 9.010915);
  EXPECT_EQ(elliptic_e(tables, 1.0), 1.0);
  EXPECT_EQ(elliptic_k(tables, 1.0 + 1e-9), 9.010915);
}

TEST(GaussLegendre, TablesAreTheLiteralRule) {
  EXPECT_EQ(tables.gauss_abscissas[0], 0.989401);
  // Abscissas run downwards from positive to negative, so entry 8 mirrors entry 7 and shares its
  // weight.
  EXPECT_EQ(tables.gauss_abscissas[8], -0.09501251);
  EXPECT_EQ(tables.gauss_abscissas[15], -0.989401);
  EXPECT_EQ(tables.gauss_weights[7], 0.1894506);
  EXPECT_EQ(tables.gauss_weights[8], 0.1894506);
  EXPECT_EQ(tables.gauss_weights[15], 0.02715229);
  double sum = 0;
  for (double w : tables.gauss_weights) sum += w;
  // The weights add up to the length of the interval from -1 to 1, within the rounding of the
  // literals.
  EXPECT_NEAR(sum, 2.0, 1e-6);
}

TEST(GaussLegendre, SquareIntegratesForwardsAndBackwards) {
  const auto square = [](double t) { return t * t; };
  EXPECT_NEAR(gauss_legendre_integral(tables, 0.0, 1.0, square), 1.0 / 3.0, 1e-6);
  // Swapped limits must flip the sign, so the half-width has to keep its sign.
  EXPECT_NEAR(gauss_legendre_integral(tables, 1.0, 0.0, square), -1.0 / 3.0, 1e-6);
}

}  // namespace
