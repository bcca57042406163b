#include "solver/plots/plot_field_vectors.h"

// Not built yet: the option does nothing.
void plot_field_vectors(RunState& /*run*/) {}
