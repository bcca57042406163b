// Complete elliptic integrals K and E, from the complementary parameter
// m1 = 1 - k^2 (k the modulus), by the arithmetic-geometric mean.
//
// Why not a polynomial approximation: the classic five-term forms
// A(m1) - B(m1) ln(m1) err by up to 2e-8, and that error is not smooth in
// m1. The surface-charge system is a first-kind integral equation, which
// amplifies such noise in the kernels by about the number of nodes: on a
// sphere above the plane it left the density at the poles drifting away from
// the exact value beyond a thousand elements (1.2e-5 at 240, 5.8e-6 at 960,
// 1.3e-5 at 3840 elements). The mean is exact to a few units of the last
// digit of a double and costs a handful of square roots; it stays the form
// of single values (the sub-interval field kernels). The kernels that work
// four elements at a time use the fitted form below, which is as accurate
// (its E more so: the mean's E = K (1 - sum) loses K units to cancellation)
// and costs one logarithm and four polynomials.
#pragma once

#include <array>
#include <cfloat>

#include "solver/numerics/lane_math.h"

struct CompleteElliptic {
  double k = 0.0;  // K(m1), first kind
  double e = 0.0;  // E(m1), second kind
};

// K and E by the arithmetic-geometric mean.
//
// m1 = 1 is k = 0 (K = E = pi/2). As m1 -> 0, K grows like
// ln(4 / sqrt(m1)) and E -> 1. The ring kernels form m1 as R / M^2 (squared
// distances to the near and the far side of the ring), which keeps its
// digits where 1 - k^2 would cancel: source points that crowd towards a
// collocation node lie within 1e-7 of an element length of it.
//
// Inputs:
//   m1  the complementary parameter, in (0, 1]. m1 <= 0 (a field point on
//       the source ring itself, which no rule evaluates) is taken as the
//       smallest normal double, so the result stays finite; m1 > 1 as 1.
// Returns K(m1) and E(m1), dimensionless.
CompleteElliptic complete_elliptic(double m1);

// The same from the modulus k, 0 <= k < 1 (m1 = 1 - k^2).
//
// Inputs:
//   k  the modulus
// Returns K (elliptic_k) or E (elliptic_e).
inline double elliptic_k(double k) { return complete_elliptic(1.0 - k * k).k; }
inline double elliptic_e(double k) { return complete_elliptic(1.0 - k * k).e; }

// The same integrals four at a time, for the kernels that work on four
// elements side by side: K = P(m1) - ln(m1) Q(m1) and E likewise, P and Q of
// degree 10 fitted (relative minimax, 60-digit arithmetic, by
// tools/fit_elliptic.py) on the whole range
// 0 < m1 <= 1, with P(0) and Q(0) the exact limits (K -> ln 4 - ln(m1)/2,
// E -> 1), so that the relative error stays bounded as m1 -> 0. The fits
// themselves err by 1.3e-18 (K) and 3.2e-18 (E); in double arithmetic the
// values agree with a long double reference to a few units of the last
// digit over 1e-300 <= m1 <= 1 (the tests state the bound). One logarithm
// and four short polynomials cost far less than the mean's square roots,
// and, unlike the mean, the work is the same for every lane.
namespace elliptic_fit {
inline constexpr double k_regular[11] = {
    1.386294361119890618834464, 0.09657359028147949709552001, 0.03088514705529757217721024,
    0.01493813661297623712497928, 0.008794356227933832854780619, 0.006229731255203125699758113,
    0.007013978518761891340975446, 0.009934481552846909563929785, 0.007825355740735891068488505,
    0.002178574068156556699269106, 0.0001286143616144847867225766};
inline constexpr double k_logarithmic[11] = {
    0.5, 0.1249999999998398584182622, 0.0703124996137236474586331,
    0.04882801504385505001652744, 0.03737637040165854213652066, 0.03010270011972035901750162,
    0.02380217245265957145030366, 0.01524432895788394787863643, 0.005745310514221300312999974,
    0.0008661647733661160071135847, 0.00002729337849170384379915715};
inline constexpr double e_regular[11] = {
    1.0, 0.4431471805607625391219038, 0.05680519436212182077830043,
    0.02183177308677914730932166, 0.01156795250288460274848707, 0.007574740933048605590290533,
    0.007744815324848103996795127, 0.01072131365640329350958957, 0.008719029663391519953609329,
    0.00252897853559332755999102, 0.0001553481690636538059023335};
inline constexpr double e_logarithmic[11] = {
    0.0, 0.2499999999999152168793757, 0.0937499997529854116373851,
    0.05859366940261741360665432, 0.04271836706508638641596957, 0.03348755652717651106517756,
    0.02620037126479032908073449, 0.01693642867844188890187281, 0.006545340214753805554890991,
    0.001019003109387001907616205, 0.00003319887026940875093148599};
// The same, each coefficient as a whole vector.
inline constexpr auto k_regular_lanes = lanes::lane_constants(k_regular);
inline constexpr auto k_logarithmic_lanes = lanes::lane_constants(k_logarithmic);
inline constexpr auto e_regular_lanes = lanes::lane_constants(e_regular);
inline constexpr auto e_logarithmic_lanes = lanes::lane_constants(e_logarithmic);
}  // namespace elliptic_fit

template <class V = lanes::Lanes>
struct EllipticLanes {
  V k, e;
};
// The parameter as the fitted forms take it: into [DBL_MIN, 1].
//
// Inputs:
//   parameter  m1 per lane
// Returns m1 per lane, clamped.
template <class V>
FERRIN_LANE_INLINE V elliptic_parameter_lanes(const V& parameter) {
  const auto b = [](double v) { return lanes::broadcast<V>(v); };
  const V m1 = lanes::select(parameter > b(DBL_MIN), parameter, b(DBL_MIN));
  return lanes::select(m1 > b(1.0), b(1.0), m1);
}

// The fitted K and E of every lane from the clamped parameter and its
// logarithm (the two halves of complete_elliptic_lanes, for loops that form
// the logarithms of many parameters first).
//
// Inputs:
//   m1      the parameter per lane, as elliptic_parameter_lanes gives it
//   log_m1  lanes::log_of_normal(m1)
//   want_e  whether E is formed (K does not depend on it)
// Returns K and E per lane (E zero unless asked for).
template <class V>
FERRIN_LANE_INLINE EllipticLanes<V> elliptic_from_logarithm(const V& m1, const V& log_m1, bool want_e) {
  const V m1_2 = m1 * m1;
  EllipticLanes<V> out;
  out.k = lanes::degree_10(m1, m1_2, elliptic_fit::k_regular_lanes) -
          log_m1 * lanes::degree_10(m1, m1_2, elliptic_fit::k_logarithmic_lanes);
  out.e = want_e ? lanes::degree_10(m1, m1_2, elliptic_fit::e_regular_lanes) -
                       log_m1 * lanes::degree_10(m1, m1_2, elliptic_fit::e_logarithmic_lanes)
                 : lanes::broadcast<V>(0.0);
  return out;
}

// The fitted K and E of every lane.
//
// Inputs:
//   parameter  m1 per lane; taken into [DBL_MIN, 1] as complete_elliptic
//              takes it
//   want_e     whether E is formed (K does not depend on it)
// Returns K and E per lane (E zero unless asked for).
template <class V>
FERRIN_LANE_INLINE EllipticLanes<V> complete_elliptic_lanes(const V& parameter, bool want_e) {
  const V m1 = elliptic_parameter_lanes(parameter);
  return elliptic_from_logarithm(m1, lanes::log_of_normal(m1), want_e);
}
