#include "solver/numerics/elliptic_integrals.h"

#include <cfloat>
#include <cmath>

// Gauss's arithmetic-geometric mean of 1 and k' = sqrt(m1): a_n and g_n meet
// quadratically; K = pi / (2 a_inf) and E = K (1 - sum_n 2^(n-1) c_n^2) with
// c_0 = k and c_n = (a_(n-1) - g_(n-1)) / 2. The loop ends when the means
// agree to a few units of the last digit (at most 9 turns down to m1 = 1e-300;
// the cap guards against a value that never settles).
CompleteElliptic complete_elliptic(double m1) {
  const double half_pi = 2.0 * std::atan(1.0);
  if (!(m1 > DBL_MIN)) m1 = DBL_MIN;
  if (m1 > 1.0) m1 = 1.0;
  double a = 1.0, g = std::sqrt(m1);
  double weight = 0.5;       // 2^(n-1)
  double sum = 0.5 * (1.0 - m1);  // 2^(-1) c_0^2, c_0^2 = k^2
  for (int turn = 0; turn < 16 && a - g > 4.0 * DBL_EPSILON * a; ++turn) {
    const double c = 0.5 * (a - g);
    const double mean = 0.5 * (a + g);
    g = std::sqrt(a * g);
    a = mean;
    weight *= 2.0;
    sum += weight * c * c;
  }
  CompleteElliptic out;
  out.k = half_pi / a;
  out.e = out.k * (1.0 - sum);
  return out;
}
