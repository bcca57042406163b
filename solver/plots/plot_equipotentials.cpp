#include "solver/plots/plot_equipotentials.h"

// Not built yet: the option does nothing.
void plot_equipotentials(RunState& /*run*/) {}
