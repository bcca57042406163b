#include "solver/numerics/constant_tables.h"

// Each rule is filled from its positive half, mirrored.
static_assert(gauss_point_count == 2 * 8 && far_point_count == 2 * 4 && farthest_point_count == 2 * 2);

ConstantTables make_constant_tables() {
  ConstantTables t;
  // The 16-point rule to the last digit of a double (the roots of the
  // Legendre polynomial P16 and their weights 2 / ((1 - x^2) P16'(x)^2)):
  // seven-digit values would limit every integral to about 1e-7.
  const std::array<double, 8> x = {0.9894009349916499325962, 0.9445750230732325760780, 0.8656312023878317438805,
                                   0.7554044083550030338951, 0.6178762444026437484467, 0.4580167776572273863424,
                                   0.2816035507792589132305, 0.0950125098376374401853};
  const std::array<double, 8> w = {0.0271524594117540948518, 0.0622535239386478928628, 0.0951585116824927848099,
                                   0.1246289712555338720525, 0.1495959888165767320815, 0.1691565193950025381893,
                                   0.1826034150449235888668, 0.1894506104550684962854};
  for (int i = 0; i < 8; ++i) {
    t.gauss_abscissas[i] = x[i];
    t.gauss_abscissas[15 - i] = -x[i];
    t.gauss_weights[i] = w[i];
    t.gauss_weights[15 - i] = w[i];
  }
  // The 8-point rule, to the same precision.
  const std::array<double, 4> x8 = {0.9602898564975362316836, 0.7966664774136267395916, 0.5255324099163289858177,
                                    0.1834346424956498049395};
  const std::array<double, 4> w8 = {0.1012285362903762591525, 0.2223810344533744705444, 0.3137066458778872873380,
                                    0.3626837833783619829652};
  for (int i = 0; i < 4; ++i) {
    t.far_abscissas[i] = x8[i];
    t.far_abscissas[7 - i] = -x8[i];
    t.far_weights[i] = w8[i];
    t.far_weights[7 - i] = w8[i];
  }
  // The 4-point rule, to the same precision.
  const std::array<double, 2> x4 = {0.8611363115940525752239, 0.3399810435848562648027};
  const std::array<double, 2> w4 = {0.3478548451374538573731, 0.6521451548625461426269};
  for (int i = 0; i < 2; ++i) {
    t.farthest_abscissas[i] = x4[i];
    t.farthest_abscissas[3 - i] = -x4[i];
    t.farthest_weights[i] = w4[i];
    t.farthest_weights[3 - i] = w4[i];
  }
  return t;
}
