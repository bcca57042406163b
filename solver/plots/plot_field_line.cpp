#include "solver/plots/plot_field_line.h"

// Not built yet: the option does nothing.
void plot_field_line(RunState& /*run*/) {}
