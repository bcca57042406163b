#include "solver/numerics/elliptic_integrals.h"

#include <cfloat>
#include <cmath>

namespace {

// Gauss's arithmetic-geometric mean of 1 and k' = sqrt(m1): a_n and g_n meet
// quadratically; K = pi / (2 a_inf) and E = K (1 - sum_n 2^(n-1) c_n^2) with
// c_0 = k and c_n = (a_(n-1) - g_(n-1)) / 2. A value leaves the loop when its
// means agree to a few units of the last digit (at most 9 turns down to
// m1 = 1e-300; the cap guards against a value that never settles).
constexpr int most_turns = 16;
constexpr double settled = 4.0 * DBL_EPSILON;

struct Mean {
  double a = 1.0, g = 1.0, weight = 0.5, sum = 0.0;
};

inline Mean start_mean(double m1) {
  if (!(m1 > DBL_MIN)) m1 = DBL_MIN;
  if (m1 > 1.0) m1 = 1.0;
  return {1.0, std::sqrt(m1), 0.5, 0.5 * (1.0 - m1)};  // 2^(-1) c_0^2, c_0^2 = k^2
}

inline bool unsettled(const Mean& v) { return v.a - v.g > settled * v.a; }

inline Mean turn(const Mean& v) {
  const double c = 0.5 * (v.a - v.g);
  Mean next;
  next.a = 0.5 * (v.a + v.g);
  next.g = std::sqrt(v.a * v.g);
  next.weight = v.weight * 2.0;
  next.sum = v.sum + next.weight * (c * c);
  return next;
}

inline CompleteElliptic finish(const Mean& v) {
  const double half_pi = 1.5707963267948966;
  CompleteElliptic out;
  out.k = half_pi / v.a;
  out.e = out.k * (1.0 - v.sum);
  return out;
}

}  // namespace

CompleteElliptic complete_elliptic(double m1) {
  Mean v = start_mean(m1);
  for (int t = 0; t < most_turns && unsettled(v); ++t) v = turn(v);
  return finish(v);
}
