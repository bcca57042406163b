// Potential and field on both sides of every collocation node (or read back from "norvex.rsl"), their listings, the highest stresses and the maximum stress of the system.
#pragma once

#include "solver/run/run_state.h"

void report_collocation_results(RunState& run);
