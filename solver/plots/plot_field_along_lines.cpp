#include "solver/plots/plot_field_along_lines.h"

// Not built yet: the option does nothing.
void plot_field_along_lines(RunState& /*run*/) {}
