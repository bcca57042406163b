// Discharge inception from the solved field: field lines traced from every
// surface point facing the gas where the field can exceed the gas's
// critical field, the streamer criterion integrated along each, and the
// smallest factor on the applied potentials at which a streamer can start.
#pragma once

#include <optional>
#include <vector>

#include "solver/plots/gas_ionization.h"
#include "solver/plots/inception_settings.h"
#include "solver/plots/inception_start_points.h"
#include "solver/plots/ionization_integral.h"

struct Solution;

// One point of the critical line.
struct InceptionPoint {
  double s = 0.0;  // m, along the line from its start point (negative behind it)
  double r = 0.0;  // m (planar x)
  double z = 0.0;  // m (planar y)
  double e = 0.0;  // V/m at the applied potentials (a.c.: peak)
  bool in_gas = true;
};

struct InceptionResult {
  double density = 1.0;         // relative to 1 bar, 20 degC
  double critical_field = 0.0;  // V/m at that density
  double most_factor = 0.0;     // the largest factor searched
  double highest_surface_field = 0.0;  // V/m, of the surfaces facing the gas at the applied potentials
  int surfaces_facing_gas = 0;  // surface points facing the gas
  int lines_traced = 0;
  // The line that sets the inception, when one reaches K within most_factor.
  std::optional<SurfaceStart> start;
  double factor = 0.0;
  IonizationZone zone;          // at the factor
  std::vector<InceptionPoint> line;
  int start_index = 0;          // the start point in line
};

// Finds the discharge inception of a solved arrangement: traces a field line
// from every gas-facing surface point (highest stress first, then between
// the nodes of the best one), integrates the streamer criterion along each
// and keeps the smallest factor on the applied potentials. The lines are
// traced one after the other, so the result does not depend on the thread
// count.
//
// Inputs:
//   solution  the model, charges and node results (V/m) as solved or stored
//   settings  gas, pressure (bar), temperature (degC) and streamer constant
//   threads   threads sharing each free-point sum of the tracer (0: every core)
// Returns the critical field (V/m), the searched range, the line that sets
// the inception and its factor, or no start when none reaches K within
// most_factor.
InceptionResult find_discharge_inception(const Solution& solution, const InceptionSettings& settings, int threads);
