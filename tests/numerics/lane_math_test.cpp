// The lane logarithm against the long double one: below one unit in the
// last place (0.83 ulp measured) over the whole range of doubles, subnormal
// arguments included, with the special values of std::log; and the same bits
// from the baseline's four lanes, AVX2's four and AVX-512's eight.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "solver/numerics/elliptic_integrals.h"
#include "solver/numerics/lane_math.h"

namespace {

double ulp_of(long double exact) {
  const double y = std::fabs(double(exact));
  return std::nextafter(y, INFINITY) - y;
}

double error_in_ulps(double x) {
  const long double want = std::log(static_cast<long double>(x));
  const double got = lanes::log(lanes::broadcast(x))[0];
  return double(std::fabs(static_cast<long double>(got) - want)) / ulp_of(want);
}

TEST(LaneLogarithm, ErrsByLessThanOneUnitInTheLastPlace) {
  double worst = 0.0;
  std::uint64_t state = 88172645463325252ull;
  for (int i = 0; i < 400000; ++i) {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    double x = 0.0;
    if (i % 2 == 0) {
      // Any exponent of a normal double, any mantissa.
      const std::uint64_t b = (state >> 12) | (std::uint64_t(1 + state % 2045) << 52);
      std::memcpy(&x, &b, sizeof x);
    } else {
      // Near 1, where ln x is small and the reduction matters most.
      x = 1.0 + (double(state >> 11) / 9007199254740992.0 - 0.5) * 0.6;
    }
    worst = std::max(worst, error_in_ulps(x));
  }
  for (const double x : {4.9e-324, 1e-310, 2.2250738585072014e-308, 0.7071067811865476, 1.4142135623730951,
                         1.0 + 1e-15, 1.0 - 1e-16, 1.7976931348623157e308})
    worst = std::max(worst, error_in_ulps(x));
  EXPECT_LT(worst, 1.0);
}

TEST(LaneLogarithm, SpecialValuesAndIndependentLanes) {
  const lanes::Lanes y = lanes::log(lanes::Lanes{1.0, 0.0, INFINITY, -1.0});
  EXPECT_EQ(y[0], 0.0);
  EXPECT_EQ(y[1], -INFINITY);
  EXPECT_EQ(y[2], INFINITY);
  EXPECT_TRUE(std::isnan(y[3]));
  EXPECT_TRUE(std::isnan(lanes::log(lanes::broadcast(NAN))[0]));
  const lanes::Lanes mixed = lanes::log(lanes::Lanes{2.0, 1e-300, 3.5, 1e300});
  EXPECT_EQ(mixed[1], lanes::log(lanes::broadcast(1e-300))[0]);
  EXPECT_EQ(mixed[3], lanes::log(lanes::broadcast(1e300))[0]);
}

// ln x, K and E of n arguments (n a multiple of 8) on each instruction set:
// the lane code inlined into a function compiled for it.
struct LaneResults {
  std::vector<double> log, k, e;
};

template <class V>
FERRIN_LANE_INLINE void lane_functions(const double* x, double* log, double* k, double* e) {
  V v;
  for (int l = 0; l < lanes::lane_count<V>; ++l) v[l] = x[l];
  const V y = lanes::log(v);
  const EllipticLanes<V> ke = complete_elliptic_lanes(v, true);
  for (int l = 0; l < lanes::lane_count<V>; ++l) log[l] = y[l], k[l] = ke.k[l], e[l] = ke.e[l];
}
void on_baseline(const double* x, double* log, double* k, double* e) {
  for (int g = 0; g < 8; g += 4) lane_functions<lanes::Lanes>(x + g, log + g, k + g, e + g);
}
FERRIN_FOUR_LANES_TARGET void on_avx2(const double* x, double* log, double* k, double* e) {
  for (int g = 0; g < 8; g += 4) lane_functions<lanes::Lanes>(x + g, log + g, k + g, e + g);
}
// The eight-lane code in the baseline instruction set, which any processor runs.
void on_wide_baseline(const double* x, double* log, double* k, double* e) {
  lane_functions<lanes::WideLanes>(x, log, k, e);
}
FERRIN_WIDE_LANES_TARGET void on_avx512(const double* x, double* log, double* k, double* e) {
  lane_functions<lanes::WideLanes>(x, log, k, e);
}

LaneResults evaluate(void (*eight)(const double*, double*, double*, double*), const std::vector<double>& x) {
  LaneResults out{std::vector<double>(x.size()), std::vector<double>(x.size()), std::vector<double>(x.size())};
  for (std::size_t i = 0; i < x.size(); i += 8) eight(&x[i], &out.log[i], &out.k[i], &out.e[i]);
  return out;
}

bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

TEST(LaneLogarithm, EveryInstructionSetGivesTheSameBits) {
  std::vector<double> x;
  std::uint64_t state = 2463534242ull;
  for (int i = 0; i < 80000; ++i) {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    double v = 0.0;
    const std::uint64_t b = (state >> 12) | (std::uint64_t(state % 2047) << 52);  // subnormals too
    std::memcpy(&v, &b, sizeof v);
    x.push_back(i % 3 == 0 ? v : double(state >> 11) / 9007199254740992.0);  // and the elliptic range (0, 1)
  }
  for (const double v : {0.0, -0.0, 1.0, -1.0, double(INFINITY), 4.9e-324, 2.2250738585072014e-308, 1.7976931348623157e308})
    x.push_back(v);
  while (x.size() % 8 != 0) x.push_back(0.5);
  const LaneResults want = evaluate(on_baseline, x);
  if (lanes::four_lanes_supported()) {
    const LaneResults got = evaluate(on_avx2, x);
    EXPECT_TRUE(same_bits(got.log, want.log) && same_bits(got.k, want.k) && same_bits(got.e, want.e));
  }
  const LaneResults wide = evaluate(on_wide_baseline, x);
  EXPECT_TRUE(same_bits(wide.log, want.log) && same_bits(wide.k, want.k) && same_bits(wide.e, want.e));
  if (!lanes::wide_lanes_supported())
    GTEST_SKIP() << "no AVX-512 on this processor: eight lanes compared in the baseline instruction set only";
  const LaneResults got = evaluate(on_avx512, x);
  EXPECT_TRUE(same_bits(got.log, want.log));
  EXPECT_TRUE(same_bits(got.k, want.k));
  EXPECT_TRUE(same_bits(got.e, want.e));
}

}  // namespace
