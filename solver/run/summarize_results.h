// The numbers a design engineer reads first, gathered from a solved run:
// per boundary its kind, potential, highest stresses and charges, the
// system's highest stress, the capacitance of a single live conductor and
// the field utilisation factor.
#pragma once

#include <string>
#include <vector>

#include "solver/base/complex.h"
#include "solver/problem/problem_model.h"
#include "solver/problem/region_map.h"

struct RunState;

struct StressAt {
  double value = 0.0;  // V/m; a.c.: the peak over a cycle
  int node = 0;
  double r = 0.0, z = 0.0;  // m
};

struct BoundarySummary {
  BoundaryKind type = BoundaryKind::known_potential;
  bool closed = false;
  int first_node = 0, last_node = 0, elements = 0;
  Complex potential{};  // V: the known potential, or the computed one of a floating conductor
  double permittivity1 = 0.0, permittivity2 = 0.0;  // interfaces
  // Conductors: the resultant (= normal) stress in [0]. Interfaces: side 1
  // resultant, normal, tangential in [0..2], side 2 in [3..5].
  std::vector<StressAt> highest;
  Complex total_charge{};  // C (planar: C/m), free plus polarisation charge
  bool free_charge_known = false;
  Complex free_charge{};   // C (planar: C/m), conductors whose medium is decided
  double medium_low = 0.0, medium_high = 0.0;  // range of the permittivities next to the conductor
};

// The highest stress on the faces that touch one medium (every region of
// that permittivity and, field type 2, resistivity).
struct MediumStress {
  double permittivity = 1.0;  // relative
  double resistivity = 1e25;  // Ohm m, as declared
  StressAt at;                // V/m and where
  int boundary = 0;           // 0-based
  int side = 1;               // side of the result arrays (1 or 2)
  // For a.c. the peak over a cycle, like every highest stress; the time
  // angle and the signed components at its instant (V/m).
  double phase = 0.0, er = 0.0, ez = 0.0;
  std::vector<int> elements;  // the elements (their start nodes) with a face in it, increasing
};

struct SystemSummary {
  Geometry geometry = Geometry::planar;
  FieldType field_type = FieldType::dc;
  double frequency = 0.0, external_field = 0.0;
  bool ac_instant = false;  // the highest stress has a time instant
  std::vector<BoundarySummary> boundaries;

  // Highest stress of the system.
  int max_boundary = 0;
  int max_side = 1;
  StressAt max_stress;
  double max_phase = 0.0;   // rad, time angle of the peak
  double max_er = 0.0, max_ez = 0.0;  // V/m, signed components at that instant

  // Capacitance to ground of a single live conductor (free charge / potential).
  bool capacitance_known = false;
  int live_conductor = -1;
  double capacitance = 0.0;  // F (planar: F/m)
  std::string capacitance_note;  // why it is not given

  // Field utilisation factor: (V / d) / highest stress.
  bool utilisation_known = false;
  int utilisation_conductor = -1;
  int gap_to = -1;  // boundary at the other potential, -1 the ground plane
  double gap_voltage = 0.0, gap_distance = 0.0, utilisation = 0.0;
  std::string utilisation_note;

  // Per medium, by increasing permittivity: the highest stress on its faces.
  std::vector<MediumStress> media;
  std::vector<Region> regions;  // the map's regions: a point in each, its medium, the sides around it
};

// Gathers the summary of a solved run.
//
// Inputs:
//   run  model, charge densities (over eps0, V/m), node results (V, V/m),
//        the maximum stress and its phase
// Returns per boundary its kind, potential, highest stresses and charges
// (C, planar C/m), the system's highest stress, the capacitance (F, planar
// F/m) and the field utilisation factor, each with why it is not given.
SystemSummary summarize_results(const RunState& run);

// The highest stress on the faces that touch each medium, as the summary
// lists it, with some nodes left out (the mesh refinement leaves out its
// singular points, whose stress has no finite value).
//
// Inputs:
//   run       model, region map and node results of a solved run
//   left_out  per node (0-based): true where the node does not count; empty
//             or shorter than the node count counts every node beyond it
// Returns the media by increasing permittivity (then resistivity); a medium
// whose every node is left out, or that no face touches, has at.value -1.
std::vector<MediumStress> highest_stress_per_medium(const RunState& run, const std::vector<bool>& left_out = {});
