// "norvex.inc": the field line that sets the discharge inception. Lines
// beginning with "#" hold one named value each ("# name value ..."); then
// one row per point of the line, in its order from the far end behind the
// start point to the far end ahead:
//   s (m, along the line from the start point)  r (m)  z (m)
//   field at inception (V/m; a.c. peak)  alpha_eff at inception (1/m)
//   in_gas (1 in the gas, 0 in an insulator)
// Without inception the header says so and no rows follow.
#pragma once

#include "solver/plots/discharge_inception.h"
#include "solver/problem/problem_model.h"

inline constexpr const char* inception_file_name = "norvex.inc";

// Writes "norvex.inc" in the working directory (see above).
//
// Inputs:
//   model     the discretized model (the inception voltages of its conductors)
//   settings  the gas, pressure, temperature and streamer constant
//   result    from find_discharge_inception
// Throws RunError naming the file when it cannot be written.
void write_inception_file(const ProblemModel& model, const InceptionSettings& settings,
                          const InceptionResult& result);
