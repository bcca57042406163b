#include "solver/numerics/constant_tables.h"

ConstantTables make_constant_tables() {
  ConstantTables t;
  const std::array<float, 8> x = {0.989401f,   0.944575f,   0.8656312f,  0.7554044f,
                                  0.61787623f, 0.45801678f, 0.28160354f, 0.09501251f};
  const std::array<float, 8> w = {0.02715229f, 0.062253505f, 0.09515846f, 0.12462897f,
                                  0.14959592f, 0.16915649f,  0.18260337f, 0.1894506f};
  for (int i = 0; i < 8; ++i) {
    t.gauss_abscissas[i] = x[i];
    t.gauss_abscissas[15 - i] = -x[i];
    t.gauss_weights[i] = w[i];
    t.gauss_weights[15 - i] = w[i];
  }
  t.ellip_k_a = {1.38629436112, 0.09666344259, 0.03590092383, 0.03742563713, 0.01451196212};
  t.ellip_k_b = {0.5, 0.12498593597, 0.06880248576, 0.03328355346, 0.00441787012};
  t.ellip_e_a = {1.0, 0.44325141463, 0.06260601220, 0.04757383546, 0.01736506451};
  t.ellip_e_b = {0.0, 0.24998368310, 0.09200180037, 0.04069697526, 0.00526449639};
  return t;
}
