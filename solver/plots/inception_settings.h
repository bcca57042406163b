// What a discharge-inception run is asked for: the gas and its state.
#pragma once

#include "solver/plots/gas_ionization.h"

struct InceptionSettings {
  Gas gas;
  double pressure_bar = 1.0;
  double temperature_celsius = 20.0;
  double k = 0.0;  // the streamer constant used (the gas's unless typed)
};
