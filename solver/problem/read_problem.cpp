#include "solver/problem/read_problem.h"

// Not built yet.
void read_problem(ProblemModel& /*model*/, double /*run_mode*/) {}
