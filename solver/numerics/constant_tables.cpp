#include "solver/numerics/constant_tables.h"

ConstantTables make_constant_tables() {
  ConstantTables t;
  const std::array<double, 8> x = {0.989401,   0.944575,   0.8656312,  0.7554044,
                                  0.61787623, 0.45801678, 0.28160354, 0.09501251};
  const std::array<double, 8> w = {0.02715229, 0.062253505, 0.09515846, 0.12462897,
                                  0.14959592, 0.16915649,  0.18260337, 0.1894506};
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
