// Arithmetic on four or eight doubles at once, for the kernels that evaluate
// elements side by side. Every operation acts on each lane alone with the
// plain IEEE operation of a double (+ - * / and sqrt, correctly rounded), so
// a lane's value never depends on the other lanes nor on the instruction set
// the code is built for: AVX-512 does eight lanes per instruction, AVX2 four,
// the baseline build two, and all give the same bits as a lane worked alone.
//
// The logarithm is computed here (not by the C library, which differs
// between library versions and has no four-lane form), by the classic
// reduction: the argument is split into 2^k x m with m in
// [sqrt(1/2), sqrt(2)), and ln m = 2 atanh(s), s = (m - 1) / (m + 1), from
// the published minimax polynomial in s^2 for |s| < 0.1716.
// Measured against a long double logarithm (see the tests) its error stays
// below one unit in the last place (0.83 ulp at most).
#pragma once

#include <array>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// Vector types in arguments and results would change the calling convention
// between builds with and without AVX; every function taking or giving them
// is inlined into its caller, so no such call is ever made. GCC warns at the
// end of the translation unit, so the warning is off for every file that
// uses the lanes (Clang too).
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace lanes {

// Four elements side by side.
inline constexpr int width = 4;
using Lanes = double __attribute__((vector_size(32)));
// Eight elements side by side: only for code compiled for AVX-512 (without
// it GCC breaks the comparisons of so wide a vector into scalars).
inline constexpr int wide_width = 8;
using WideLanes = double __attribute__((vector_size(64)));

// The number of doubles of a vector type.
template <class V>
inline constexpr int lane_count = int(sizeof(V) / sizeof(double));
// What a comparison of two Lanes gives (the compilers differ in its element
// type: long in GCC, long long in Clang).
using LaneBits = decltype(Lanes{} < Lanes{});

#define FERRIN_LANE_INLINE [[gnu::always_inline]] inline

// The instruction sets of the eight-lane code: AVX-512 without FMA. GCC 12
// turns a multiplication followed by an addsub into a fused multiply-addsub
// wherever FMA is enabled, even under -ffp-contract=off, which would round
// once where a lane worked alone rounds twice; naming no-fma keeps every
// multiplication and addition its own instruction.
#if defined(__x86_64__) && defined(__GNUC__)
#define FERRIN_HAS_WIDE_LANES 1
#define FERRIN_WIDE_LANES_TARGET __attribute__((target("avx512f,avx512dq,avx512vl,no-fma")))
#define FERRIN_FOUR_LANES_TARGET __attribute__((target("avx2,no-fma")))
#else
#define FERRIN_HAS_WIDE_LANES 0
#define FERRIN_WIDE_LANES_TARGET
#define FERRIN_FOUR_LANES_TARGET
#endif

// Whether the processor runs the eight-lane code (AVX-512 F, DQ and VL) and
// the four-lane code (AVX2).
inline bool wide_lanes_supported() {
#if FERRIN_HAS_WIDE_LANES
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
         __builtin_cpu_supports("avx512vl");
#else
  return false;
#endif
}
inline bool four_lanes_supported() {
#if FERRIN_HAS_WIDE_LANES
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

// Two points of the same four elements: every operation is done on both
// halves, one after the other in the instruction stream, which gives the
// processor two independent chains to work on at once (a vector type twice
// as wide would do the same, but GCC breaks its comparisons into scalars).
template <class T>
struct Twice {
  T one, two;
};
using Pair = Twice<Lanes>;
using PairBits = Twice<LaneBits>;
using WidePair = Twice<WideLanes>;

// The arithmetic, comparison, bit and shift operators of a Twice, and
// unary - and ~ below: the operation on each half (a Twice with a scalar or
// a Lanes: on each half with that operand).
//
// Inputs:
//   x, y  the operands
// Returns the Twice of the two halves' results (a comparison: their masks).
#define FERRIN_TWICE_OPERATOR(op)                                                   \
  template <class T>                                                                \
  FERRIN_LANE_INLINE auto operator op(const Twice<T>& x, const Twice<T>& y) {       \
    return Twice<decltype(x.one op y.one)>{x.one op y.one, x.two op y.two};         \
  }                                                                                 \
  template <class T, class S>                                                       \
  FERRIN_LANE_INLINE auto operator op(const Twice<T>& x, const S& y) {              \
    return Twice<decltype(x.one op y)>{x.one op y, x.two op y};                     \
  }
FERRIN_TWICE_OPERATOR(+)
FERRIN_TWICE_OPERATOR(-)
FERRIN_TWICE_OPERATOR(*)
FERRIN_TWICE_OPERATOR(/)
FERRIN_TWICE_OPERATOR(<)
FERRIN_TWICE_OPERATOR(>)
FERRIN_TWICE_OPERATOR(==)
FERRIN_TWICE_OPERATOR(!=)
FERRIN_TWICE_OPERATOR(&)
FERRIN_TWICE_OPERATOR(|)
FERRIN_TWICE_OPERATOR(<<)
FERRIN_TWICE_OPERATOR(>>)
#undef FERRIN_TWICE_OPERATOR
template <class T>
FERRIN_LANE_INLINE Twice<T> operator-(const Twice<T>& x) {
  return {-x.one, -x.two};
}
template <class T>
FERRIN_LANE_INLINE Twice<T> operator~(const Twice<T>& x) {
  return {~x.one, ~x.two};
}

template <class V>
using BitsOf = decltype(V{} < V{});

template <class V>
struct IsTwice : std::false_type {};
template <class T>
struct IsTwice<Twice<T>> : std::true_type {};

// v in every lane of a Lanes (the default), a WideLanes or a Twice of them.
//
// Inputs:
//   v  the value
// Returns the vector.
template <class V = Lanes>
FERRIN_LANE_INLINE V broadcast(double v) {
  if constexpr (IsTwice<V>::value) {
    const auto half = broadcast<decltype(V{}.one)>(v);
    return V{half, half};
  } else if constexpr (lane_count<V> == 4) {
    // A constant is made a vector constant, which the loops keep as a whole
    // vector (a vector built of a constant double they keep as the double,
    // building the vector anew in every turn); any other value each lane
    // given (a vector built lane by lane goes through memory).
    if (__builtin_constant_p(v)) {
      const double copies[4] = {v, v, v, v};
      V out;
      __builtin_memcpy(&out, copies, sizeof out);
      return out;
    }
    return V{v, v, v, v};
  } else {
    if (__builtin_constant_p(v)) {
      const double copies[8] = {v, v, v, v, v, v, v, v};
      V out;
      __builtin_memcpy(&out, copies, sizeof out);
      return out;
    }
    return V{v, v, v, v, v, v, v, v};
  }
}

// The bits of every lane as an integer lane, and back (no conversion).
//
// Inputs:
//   v  the lanes (as_bits) or their bits (as_lanes)
// Returns the same bits in the other type.
// A Twice half by half: GCC casts a record of two vectors through memory,
// in halves that the processor cannot forward to the wide load after them.
template <class V>
FERRIN_LANE_INLINE BitsOf<V> as_bits(const V& v) {
  if constexpr (IsTwice<V>::value) {
    return BitsOf<V>{as_bits(v.one), as_bits(v.two)};
  } else {
    return __builtin_bit_cast(BitsOf<V>, v);
  }
}
template <class V, class B>
FERRIN_LANE_INLINE V as_lanes(const B& v) {
  if constexpr (IsTwice<V>::value) {
    using Half = decltype(V{}.one);
    return V{as_lanes<Half>(v.one), as_lanes<Half>(v.two)};
  } else {
    return __builtin_bit_cast(V, v);
  }
}

// mask ? a : b lane by lane, by bits (exact for every value, NaN included).
//
// Inputs:
//   mask  all ones or all zeros per lane, as a comparison gives
//   a, b  the two choices
// Returns the chosen lanes.
template <class V>
FERRIN_LANE_INLINE V select(const BitsOf<V>& mask, const V& a, const V& b) {
  return as_lanes<V>((mask & as_bits(a)) | (~mask & as_bits(b)));
}

// The correctly rounded square root of every lane.
//
// Inputs:
//   v  the lanes
// Returns the roots.
template <class V>
FERRIN_LANE_INLINE V sqrt(const V& v) {
  if constexpr (IsTwice<V>::value) {
    return V{sqrt(v.one), sqrt(v.two)};
  } else {
    V out;
    for (int l = 0; l < lane_count<V>; ++l) out[l] = __builtin_sqrt(v[l]);
    return out;
  }
}

// Natural logarithm of a positive, finite, normal argument, lane by lane
// (what the elliptic integrals need: their parameter is kept in
// [DBL_MIN, 1]).
//
// Inputs:
//   x  the arguments, each in [DBL_MIN, DBL_MAX]; any other value gives an
//      unspecified result (log handles them)
// Returns ln x per lane, within one unit in the last place.
template <class V>
FERRIN_LANE_INLINE V log_of_normal(const V& x) {
  using Bits = BitsOf<V>;
  const auto b = [](double v) { return broadcast<V>(v); };
  const Bits bits = as_bits(x);
  // The exponent k with m = x / 2^k in [sqrt(1/2), sqrt(2)): subtracting the
  // bits of sqrt(1/2) carries into the exponent field exactly there.
  const std::int64_t sqrt_half_bits = 0x3fe6a09e667f3bcdLL;
  const Bits k = (bits - sqrt_half_bits) >> 52;
  const V m = as_lanes<V>(bits - (k << 52));
  // k as a double: placed in the mantissa of 2^52 + 2^51 (exact for |k| < 2^51).
  const V magic = b(6755399441055744.0);
  const V dk = as_lanes<V>(k + as_bits(magic)) - magic;

  const V f = m - b(1.0);  // exact: m is within a factor 2 of 1
  const V s = f / (b(2.0) + f);
  const V z = s * s;
  const V w = z * z;
  // ln((1 + s) / (1 - s)) = 2 s + s z R(z), R(z) = sum c_i z^(i-1), split in
  // even and odd halves to shorten the chain of dependent operations.
  const V odd = w * (b(3.999999999940941908e-01) + w * (b(2.222219843214978396e-01) + w * b(1.531383769920937332e-01)));
  const V even = z * (b(6.666666666666735130e-01) +
                      w * (b(2.857142874366239149e-01) +
                           w * (b(1.818357216161805012e-01) + w * b(1.479819860511658591e-01))));
  const V r = even + odd;
  const V half_f2 = b(0.5) * f * f;
  // ln 2 in two parts: the high part has zero low bits, so k ln2_hi is exact.
  const V ln2_hi = b(6.93147180369123816490e-01);
  const V ln2_lo = b(1.90821492927058770002e-10);
  return dk * ln2_hi - ((half_f2 - (s * (half_f2 + r) + dk * ln2_lo)) - f);
}

// Natural logarithm, lane by lane: ln 0 = -inf, ln inf = inf, NaN for
// negative or NaN arguments; subnormal arguments are scaled by 2^54 first.
// For normal arguments the bits are those of log_of_normal.
//
// Inputs:
//   x  any arguments
// Returns ln x per lane.
template <class V>
FERRIN_LANE_INLINE V log(const V& x) {
  const auto b = [](double v) { return broadcast<V>(v); };
  // Zero, negative and NaN lanes are worked as 1 and their value replaced
  // below: the reduction's integer step would overflow on the bits of a
  // small negative number.
  const V positive = select(x > b(0.0), x, b(1.0));
  const BitsOf<V> subnormal = positive < b(DBL_MIN);
  const V ln_2_54 = b(37.42994775023704670853);  // 54 ln 2
  V y = log_of_normal(select(subnormal, positive * b(18014398509481984.0), positive)) -
        select(subnormal, ln_2_54, b(0.0));
  const V inf = b(HUGE_VAL);
  y = select(x == inf, inf, y);
  y = select(x == b(0.0), -inf, y);
  y = select((x < b(0.0)) | (x != x), b(NAN), y);
  return y;
}

// A constant of every lane kept as a whole vector in memory: a vector built
// from a double that the compiler reads from a table stays a double in the
// loops, each turn broadcasting it anew (one load and two shuffles per use,
// where a whole vector is one load folded into the arithmetic).
struct LaneConstant {
  alignas(64) double v[wide_width];
};
template <std::size_t N>
constexpr std::array<LaneConstant, N> lane_constants(const double (&c)[N]) {
  std::array<LaneConstant, N> out{};
  for (std::size_t i = 0; i < N; ++i)
    for (double& v : out[i].v) v = c[i];
  return out;
}

// The constant in every lane of V.
//
// Inputs:
//   c  the constant
// Returns the vector.
template <class V>
FERRIN_LANE_INLINE V load_constant(const LaneConstant& c) {
  if constexpr (IsTwice<V>::value) {
    const auto half = load_constant<decltype(V{}.one)>(c);
    return V{half, half};
  } else {
    V out;
    __builtin_memcpy(&out, c.v, sizeof out);
    return out;
  }
}

// c[0] + c[1] x + ... + c[10] x^10 by Horner's rule in x^2 for the even and
// the odd coefficients side by side, then even + x odd: two chains of ten
// operations instead of one of twenty, so that the polynomials of a point
// overlap in the pipeline. (Estrin's scheme, shorter still, rounds worse:
// 4.9e-16 against 3.2e-16 in E.)
//
// Inputs:
//   x, x2  the argument and its square (x2 = x * x, formed by the caller,
//          which needs it for several polynomials)
//   c      the 11 coefficients, c[i] of x^i (lane_constants of them)
// Returns the polynomial per lane.
template <class V>
FERRIN_LANE_INLINE V degree_10(const V& x, const V& x2, const std::array<LaneConstant, 11>& c) {
  V even = load_constant<V>(c[10]);
  V odd = load_constant<V>(c[9]);
  for (int i = 8; i >= 0; i -= 2) even = even * x2 + load_constant<V>(c[std::size_t(i)]);
  for (int i = 7; i >= 1; i -= 2) odd = odd * x2 + load_constant<V>(c[std::size_t(i)]);
  return even + x * odd;
}


}  // namespace lanes
