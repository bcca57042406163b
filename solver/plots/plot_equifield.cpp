#include "solver/plots/plot_equifield.h"

// Not built yet: the option does nothing.
void plot_equifield(RunState& /*run*/) {}
