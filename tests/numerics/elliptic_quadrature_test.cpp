#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "solver/numerics/constant_tables.h"
#include "solver/numerics/elliptic_integrals.h"

namespace {

const ConstantTables tables = make_constant_tables();

// K(m) and E(m) as the integrals over theta in [0, pi/2] of
// (1 - m sin^2)^(-1/2) and (1 - m sin^2)^(1/2): smooth and periodic, so the
// trapezoidal rule converges to the last digit (an independent method).
CompleteElliptic by_trapezoid(double m) {
  const int n = 400;
  const double h = (M_PI / 2) / n;
  CompleteElliptic sum;
  for (int i = 0; i <= n; ++i) {
    const double s = std::sin(i * h);
    const double w = (i == 0 || i == n) ? 0.5 : 1.0;
    sum.k += w / std::sqrt(1.0 - m * s * s);
    sum.e += w * std::sqrt(1.0 - m * s * s);
  }
  return {sum.k * h, sum.e * h};
}

TEST(EllipticIntegrals, agree_with_direct_quadrature_to_double_precision) {
  for (double m : {0.0, 0.1, 0.25, 0.5, 0.75, 0.9, 0.99}) {
    const CompleteElliptic got = complete_elliptic(1.0 - m);
    const CompleteElliptic want = by_trapezoid(m);
    EXPECT_NEAR(got.k, want.k, 2e-15 * want.k) << "m = " << m;
    EXPECT_NEAR(got.e, want.e, 2e-15 * want.e) << "m = " << m;
  }
  EXPECT_NEAR(elliptic_k(0.5), 1.685750354812596, 1e-15);  // published, modulus 0.5
  EXPECT_NEAR(elliptic_e(0.5), 1.467462209339427, 1e-15);
}

// Legendre's relation E K' + E' K - K K' = pi / 2 ties small and large m1
// together, right down to the smallest parameters a ring kernel forms.
TEST(EllipticIntegrals, legendre_relation_holds_from_tiny_to_unit_parameter) {
  for (double m1 : {1e-300, 1e-100, 1e-20, 1e-9, 1e-4, 0.01, 0.3, 0.5}) {
    const CompleteElliptic a = complete_elliptic(m1), b = complete_elliptic(1.0 - m1);
    EXPECT_NEAR(a.e * b.k + b.e * a.k - a.k * b.k, M_PI / 2, 8e-15 * a.k) << "m1 = " << m1;
  }
}

// As m1 -> 0: K = L + m1/4 (L - 1), E = 1 + m1/2 (L - 1/2) + O(m1^2 L),
// L = ln(4 / sqrt(m1)); the parameter keeps its digits where 1 - k^2 could not.
TEST(EllipticIntegrals, small_parameter_follows_the_logarithmic_asymptote) {
  for (double m1 : {1e-10, 1e-16, 1e-30, 1e-200}) {
    const double l = std::log(4.0 / std::sqrt(m1));
    const CompleteElliptic v = complete_elliptic(m1);
    EXPECT_NEAR(v.k, l + m1 / 4 * (l - 1), 2e-15 * l) << "m1 = " << m1;
    // E = K (1 - sum) loses about K units of the last digit to cancellation.
    EXPECT_NEAR(v.e, 1 + m1 / 2 * (l - 0.5), 4e-16 * l) << "m1 = " << m1;
  }
  // No parameter gives a non-finite value.
  for (double m1 : {0.0, -1e-9}) {
    EXPECT_TRUE(std::isfinite(complete_elliptic(m1).k)) << m1;
    EXPECT_NEAR(complete_elliptic(m1).e, 1.0, 4e-16 * complete_elliptic(m1).k) << m1;
  }
  EXPECT_EQ(complete_elliptic(1.0).k, complete_elliptic(1.0).e);
}

// The four-lane form against the mean in long double (64-bit mantissa,
// settled to 1e-19): over 1e-300 <= m1 <= 1 the largest relative errors
// measured are 3.7e-16 (K) and 3.2e-16 (E), against 9e-16 and 1e-13 of the
// double mean itself (whose E loses K units to cancellation).
struct LongMean {
  long double k = 0, e = 0;
};
LongMean long_double_mean(long double m1) {
  long double a = 1, g = std::sqrt(m1), weight = 0.5L, sum = 0.5L * (1 - m1);
  for (int t = 0; t < 40 && a - g > 1e-19L * a; ++t) {
    const long double c = 0.5L * (a - g), next_a = 0.5L * (a + g);
    g = std::sqrt(a * g);
    a = next_a;
    weight *= 2;
    sum += weight * c * c;
  }
  const long double k = 1.5707963267948966192313216916397514L / a;
  return {k, k * (1 - sum)};
}

TEST(EllipticIntegrals, FourLaneFormIsAccurateToTheLastDigitsFromTinyToUnitParameter) {
  double worst_k = 0, worst_e = 0;
  const auto check = [&](double a, double b, double c, double d) {
    const EllipticLanes v = complete_elliptic_lanes(lanes::Lanes{a, b, c, d}, true);
    const double m1[4] = {a, b, c, d};
    for (int l = 0; l < 4; ++l) {
      const LongMean want = long_double_mean(m1[l]);
      worst_k = std::max(worst_k, double(std::fabs((v.k[l] - want.k) / want.k)));
      worst_e = std::max(worst_e, double(std::fabs((v.e[l] - want.e) / want.e)));
      // A lane does not depend on its neighbours.
      EXPECT_EQ(v.k[l], complete_elliptic_lanes(lanes::broadcast(m1[l]), true).k[0]) << m1[l];
    }
  };
  for (int i = 0; i < 20000; ++i) {
    const double x = std::pow(10.0, -300.0 * i / 20000.0);  // log-spaced down to 1e-300
    const double y = (i + 0.5) / 20000.0;                     // evenly over (0, 1)
    check(x, y, 1.0 - y, std::pow(10.0, -12.0 * y));
  }
  EXPECT_LT(worst_k, 4e-16);
  EXPECT_LT(worst_e, 4e-16);
  // k = 0 exactly, and parameters outside (0, 1] as the mean takes them.
  const EllipticLanes edge = complete_elliptic_lanes(lanes::Lanes{1.0, 0.0, -1.0, 2.0}, true);
  EXPECT_EQ(edge.k[0], M_PI / 2);
  EXPECT_EQ(edge.e[0], M_PI / 2);
  EXPECT_NEAR(edge.k[1], complete_elliptic(0.0).k, 1e-15 * edge.k[1]);
  EXPECT_EQ(edge.k[2], edge.k[1]);
  EXPECT_EQ(edge.k[3], edge.k[0]);
}

// The rule to the last digit of a double: every power up to t^31 is
// integrated exactly, and the weights sum to 2.
TEST(GaussLegendre, rule_is_exact_to_double_precision_up_to_degree_31) {
  EXPECT_EQ(tables.gauss_abscissas[8], -tables.gauss_abscissas[7]);
  EXPECT_EQ(tables.gauss_weights[8], tables.gauss_weights[7]);
  double sum = 0;
  for (double w : tables.gauss_weights) sum += w;
  EXPECT_NEAR(sum, 2.0, 1e-15);
  for (int degree = 0; degree <= 31; ++degree) {
    const double integral = gauss_legendre_integral(tables, 0.0, 1.0, [&](double t) { return std::pow(t, degree); });
    EXPECT_NEAR(integral, 1.0 / (degree + 1), 1e-15) << "t^" << degree;
  }
  // Degree 32 is the first the rule cannot integrate.
  const double t32 = gauss_legendre_integral(tables, -1.0, 1.0, [](double t) { return std::pow(t, 32); });
  EXPECT_GT(std::fabs(t32 - 2.0 / 33.0), 1e-12);
}

TEST(GaussLegendre, square_integrates_forwards_and_backwards) {
  const auto square = [](double t) { return t * t; };
  EXPECT_NEAR(gauss_legendre_integral(tables, 0.0, 1.0, square), 1.0 / 3.0, 1e-15);
  EXPECT_NEAR(gauss_legendre_integral(tables, 1.0, 0.0, square), -1.0 / 3.0, 1e-15);
}

}  // namespace
