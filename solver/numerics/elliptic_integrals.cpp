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

// Built for the x86-64 baseline and for AVX2, the machine picks one when the
// program starts; both compute the same IEEE operations. (Clang, which
// builds only the fuzz targets, wants the clones declared in every unit.)
#if defined(__x86_64__) && !defined(__AVX2__) && !defined(__SANITIZE_ADDRESS__) && !defined(__clang__)
#define FERRIN_MACHINE_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define FERRIN_MACHINE_CLONES
#endif

// The same sequence of operations for each value as complete_elliptic, so
// the results are the same bit for bit; the values are worked through turn
// by turn together, which lets the compiler use vector instructions (a
// settled value keeps its means, as it leaves the scalar loop).
FERRIN_MACHINE_CLONES
void complete_elliptic_points(const EllipticPoints& m1, EllipticPoints& k, EllipticPoints& e, int count) {
  const int n = count < elliptic_point_count ? count : elliptic_point_count;
  double a[elliptic_point_count], g[elliptic_point_count], weight[elliptic_point_count], sum[elliptic_point_count];
  for (int i = 0; i < n; ++i) {
    const Mean v = start_mean(m1[i]);
    a[i] = v.a;
    g[i] = v.g;
    weight[i] = v.weight;
    sum[i] = v.sum;
  }
  for (int t = 0; t < most_turns; ++t) {
    bool any = false;
    for (int i = 0; i < n; ++i) any |= a[i] - g[i] > settled * a[i];
    if (!any) break;
#pragma omp simd
    for (int i = 0; i < n; ++i) {
      const bool active = a[i] - g[i] > settled * a[i];
      const double c = 0.5 * (a[i] - g[i]);
      const double next_a = 0.5 * (a[i] + g[i]);
      const double next_g = std::sqrt(a[i] * g[i]);
      const double next_weight = weight[i] * 2.0;
      const double next_sum = sum[i] + next_weight * (c * c);
      a[i] = active ? next_a : a[i];
      g[i] = active ? next_g : g[i];
      weight[i] = active ? next_weight : weight[i];
      sum[i] = active ? next_sum : sum[i];
    }
  }
  for (int i = 0; i < n; ++i) {
    const CompleteElliptic v = finish(Mean{a[i], g[i], weight[i], sum[i]});
    k[i] = v.k;
    e[i] = v.e;
  }
}
