/*
 * Reduces a solved run to charges, peak stresses, capacitance, utilisation factor and the highest
 * stress in each medium. The run is only read; the steps write into one SystemSummary, and later
 * steps read what earlier ones left there. The boundaries therefore come first: the capacitance
 * needs their potentials and free charges, and the utilisation factor needs their potentials and
 * the system's highest stress. A capacitance or utilisation factor that cannot be given leaves its
 * flag false and a note with the reason. The stresses per medium depend on the run alone and can
 * be asked for separately.
 */
#include "solver/run/summarize_results.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "solver/base/physical_constants.h"
#include "solver/evaluation/phasor_helpers.h"
#include "solver/run/conductor_medium.h"
#include "solver/run/element_charge.h"
#include "solver/run/run_state.h"

namespace {

// The solver's permittivity of free space, F/m: a charge density over eps0
// times it is C/m^2.
// Potentials closer than this fraction of the largest are the same potential.
constexpr double same_potential = 1e-9;

// Running maximum with its place. It starts below zero, so that a boundary without any field still
// reports its first node instead of the placeholder node 0.
struct Highest {
  StressAt at{-10.0, 0, 0.0, 0.0};
  // The first node wins a tie, as in the report's listing.
  void offer(const ProblemModel& m, double v, int n) {
    if (v > at.value) at = {v, n, m.node_r[n], m.node_z[n]};
  }
};

// Distance from point p to the segment a-b: p is projected on the line and the foot is held
// between the ends. With a = (0, 0), b = (2, 0), p = (3, 1), t = 1.5 becomes 1 and the distance is
// that to b, 1.414. A segment of zero length counts as the point a.
double segment_distance(double ar, double az, double br, double bz, double pr, double pz) {
  const double dr = br - ar, dz = bz - az;
  const double len2 = dr * dr + dz * dz;
  double t = len2 > 0.0 ? ((pr - ar) * dr + (pz - az) * dz) / len2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(pr - (ar + t * dr), pz - (az + t * dz));
}

// Shortest distance between the contours of boundaries a and b (chords).
double contour_distance(const ProblemModel& m, int a, int b) {
  // Two chords that do not cross are closest at an end of one of them, so nodes against chords is
  // enough, provided both directions are tried: the closest node may lie on either contour. The
  // cost grows with the product of the two sizes.
  double d = std::numeric_limits<double>::infinity();
  for (const auto& [from, to] : {std::pair{a, b}, std::pair{b, a}})
    for (int n = boundary_first_node(m, from); n <= boundary_last_node(m, from); ++n)
      for (int e = boundary_first_node(m, to); e <= boundary_last_element(m, to); ++e) {
        const int end = element_end(m, e).node;
        d = std::min(d, segment_distance(m.node_r[e], m.node_z[e], m.node_r[end], m.node_z[end], m.node_r[n],
                                         m.node_z[n]));
      }
  return d;
}

// Fills s for boundary b from the node results and the element charges. It appends to s.highest,
// so s must be fresh.
void summarize_boundary(const RunState& run, int b, BoundarySummary& s) {
  const ProblemModel& m = run.model;
  s.type = m.boundary_type[b];
  s.closed = boundary_is_closed(m, b);
  s.first_node = boundary_first_node(m, b);
  s.last_node = boundary_last_node(m, b);
  s.elements = boundary_last_element(m, b) - s.first_node + 1;
  s.permittivity1 = m.permittivity1[b];
  s.permittivity2 = m.permittivity2[b];
  // A boundary without a given potential takes the computed one at its first node, which stands
  // for a whole floating conductor but is just one point of an interface.
  s.potential = s.type == BoundaryKind::known_potential ? m.known_potential[b] : run.node_potential[s.first_node];

  Highest h[6];
  for (int n = s.first_node; n <= s.last_node; ++n) {
    // A conductor's stress is the larger of its faces (a sheet has two; the
    // side-2 arrays of any other conductor are zero).
    const double face2 = is_conductor(s.type) ? field_peak(run.node_er2[n], run.node_ez2[n]) : 0.0;
    h[0].offer(m, std::max(field_peak(run.node_er1[n], run.node_ez1[n]), face2), n);
    h[1].offer(m, complex_abs(run.node_en1[n]), n);
    h[2].offer(m, complex_abs(run.node_et1[n]), n);
    h[3].offer(m, field_peak(run.node_er2[n], run.node_ez2[n]), n);
    h[4].offer(m, complex_abs(run.node_en2[n]), n);
    h[5].offer(m, complex_abs(run.node_et2[n]), n);
  }
  const int kept = is_conductor(s.type) ? 1 : 6;
  for (int k = 0; k < kept; ++k) s.highest.push_back(h[k].at);

  // One permittivity per element of a conductor, counted from the boundary's first element; an
  // interface has none and never reaches the lookup below.
  const std::vector<double> medium =
      is_conductor(s.type) ? conductor_element_permittivity(m, run.regions, b) : std::vector<double>{};
  s.free_charge_known = is_conductor(s.type);
  // Start values of a minimum and a maximum; an interface keeps them, so the range means something
  // for conductors only.
  s.medium_low = std::numeric_limits<double>::infinity();
  s.medium_high = 0.0;
  Complex total{}, free{};
  for (int e = s.first_node; e <= boundary_last_element(m, b); ++e) {
    const Complex q = element_charge(m, run.charge_density, run.tables, e);
    total = complex_add(total, q);
    if (!s.free_charge_known) continue;
    const double eps = medium[static_cast<std::size_t>(e - s.first_node)];
    // One element with no decided medium makes the free charge unknown for the whole conductor.
    // The loop goes on, because the total charge still needs the remaining elements; the free sum
    // is then partial and must be read together with its flag.
    if (eps <= 0.0) {
      s.free_charge_known = false;
      continue;
    }
    s.medium_low = std::min(s.medium_low, eps);
    s.medium_high = std::max(s.medium_high, eps);
    // At a metal face the free charge is the relative permittivity times the total charge, since
    // polarisation cancels the rest: q = 1 next to a medium of 4 means a free charge of 4 and a
    // polarisation charge of -3.
    free = complex_add(free, complex_scale(q, eps));
  }
  s.total_charge = complex_scale(total, eps0);
  s.free_charge = complex_scale(free, eps0);
}

void summarize_maximum(const RunState& run, SystemSummary& s) {
  const ProblemModel& m = run.model;
  const int node = run.max_stress_node;
  Complex er = run.node_er1[node], ez = run.node_ez1[node];
  s.max_side = 1;
  // Side 1 is kept on a tie, so a node without a field on side 2 reports side 1.
  if (field_peak(run.node_er2[node], run.node_ez2[node]) > field_peak(er, ez)) {
    er = run.node_er2[node];
    ez = run.node_ez2[node];
    s.max_side = 2;
  }
  s.max_boundary = boundary_of_node(m, node);
  s.max_stress = {field_peak(er, ez), node, m.node_r[node], m.node_z[node]};
  s.max_phase = peak_time_angle(er, ez);
  // An a.c. problem whose frequency does not exceed the limit has no time instant and is shown
  // like d.c.
  s.ac_instant = m.field_type != FieldType::dc && m.frequency > time_angle_frequency_limit;
  // d.c.: the real values with their signs; a.c.: the values at the instant
  // of the peak.
  const double theta = s.ac_instant ? s.max_phase : pi / 2.0;
  s.max_er = instantaneous_value(er, theta);
  s.max_ez = instantaneous_value(ez, theta);
  // A component that is only rounding noise of the other is shown as 0.
  const double noise = 1e-9 * s.max_stress.value;
  if (std::fabs(s.max_er) < noise) s.max_er = 0.0;
  if (std::fabs(s.max_ez) < noise) s.max_ez = 0.0;
}

// Scale for judging potentials equal, taken over known and floating conductors; 0 when there is no
// conductor or all are at 0 V.
double largest_potential(const SystemSummary& s) {
  double v = 0.0;
  for (const BoundarySummary& b : s.boundaries)
    if (is_conductor(b.type)) v = std::max(v, complex_abs(b.potential));
  return v;
}

void summarize_capacitance(SystemSummary& s) {
  int live = -1, live_count = 0;
  const double scale = largest_potential(s);
  for (std::size_t b = 0; b < s.boundaries.size(); ++b)
    if (s.boundaries[b].type == BoundaryKind::known_potential && complex_abs(s.boundaries[b].potential) > same_potential * scale) {
      live = int(b);
      ++live_count;
    }
  if (live_count != 1) {
    s.capacitance_note = live_count == 0 ? "no conductor is live" : "more than one conductor is live";
    return;
  }
  // Set before the refusals below, so the live conductor is named even when no capacitance
  // follows; the first refusal that applies gives the note.
  s.live_conductor = live;
  const BoundarySummary& c = s.boundaries[std::size_t(live)];
  if (s.external_field != 0.0) {
    s.capacitance_note = "an external field is applied";
  } else if (s.field_type == FieldType::ac_resistive) {
    s.capacitance_note = "in a capacitive-resistive field the charge is not in phase with the voltage";
  } else if (!c.free_charge_known) {
    s.capacitance_note = "the medium next to the conductor cannot be decided everywhere";
  } else {
    s.capacitance_known = true;
    // Q / V: real for a capacitive field (charge and voltage in phase).
    s.capacitance = complex_div(c.free_charge, c.potential).re;
  }
}

// Compares the mean field V / d of the nearest gap with the highest stress, after choosing the
// conductor the gap starts from.
void summarize_utilisation(const RunState& run, SystemSummary& s) {
  const ProblemModel& m = run.model;
  int c = s.max_boundary;
  if (c < 0) {
    s.utilisation_note = "the node of the highest stress is on no boundary";
    return;
  }
  if (!is_conductor(s.boundaries[std::size_t(c)].type)) {
    // The highest stress is on an interface: the conductor nearest to it.
    double best = std::numeric_limits<double>::infinity();
    c = -1;
    for (int b = 0; b <= m.last_boundary; ++b) {
      if (!is_conductor(m.boundary_type[b])) continue;
      for (int n = boundary_first_node(m, b); n <= boundary_last_node(m, b); ++n) {
        // Measured to the nodes, not the chords; on a tie the conductor with the lower index
        // stays.
        const double d = std::hypot(m.node_r[n] - s.max_stress.r, m.node_z[n] - s.max_stress.z);
        if (d < best) {
          best = d;
          c = b;
        }
      }
    }
    if (c < 0) {
      s.utilisation_note = "there is no conductor";
      return;
    }
  }
  s.utilisation_conductor = c;
  const Complex vc = s.boundaries[std::size_t(c)].potential;
  const double scale = std::max(largest_potential(s), std::numeric_limits<double>::min());
  double best_d = std::numeric_limits<double>::infinity(), best_v = 0.0;
  // -2 means no gap found yet, as -1 already stands for the ground plane and 0 upwards for
  // boundaries.
  int best_to = -2;
  // The plane z = 0 is a counterpart only for a conductor that is not itself at zero potential.
  // Its nodes suffice for the distance, since a straight chord on one side of the plane is nearest
  // to it at an end.
  if (complex_abs(vc) > same_potential * scale) {
    double d = std::numeric_limits<double>::infinity();
    for (int n = boundary_first_node(m, c); n <= boundary_last_node(m, c); ++n)
      d = std::min(d, std::fabs(m.node_z[n]));
    best_d = d;
    best_v = complex_abs(vc);
    best_to = -1;
  }
  for (int b = 0; b <= m.last_boundary; ++b) {
    if (b == c || !is_conductor(m.boundary_type[b])) continue;
    const double v = complex_abs(complex_sub(vc, s.boundaries[std::size_t(b)].potential));
    // A conductor at the same potential forms no gap, however close it is.
    if (v <= same_potential * scale) continue;
    const double d = contour_distance(m, c, b);
    if (d < best_d) {
      best_d = d;
      best_v = v;
      best_to = b;
    }
  }
  // The negated comparisons also refuse a NaN, and contours that touch are refused because their
  // distance of 0 would be a divisor.
  if (best_to == -2 || !(best_d > 0.0) || !(s.max_stress.value > 0.0)) {
    s.utilisation_note = "no other potential is near the conductor";
    return;
  }
  s.utilisation_known = true;
  s.gap_to = best_to;
  s.gap_voltage = best_v;
  s.gap_distance = best_d;
  // 100 kV over 0.1 m is a mean field of 1e6 V/m; with a highest stress of 2e6 V/m the factor is
  // 0.5. A uniform field gives 1.
  s.utilisation = best_v / best_d / s.max_stress.value;
}

// Two media are one when their values agree to this fraction.
constexpr double same_medium = 1e-9;

// The tolerance is relative, and the comparison includes equality so that two zeros agree.
bool same_value(double a, double b) { return std::fabs(a - b) <= same_medium * std::max(std::fabs(a), std::fabs(b)); }

// The side of the result arrays that shows face `side` (1 the normal's, 2
// the other) of node n, or 0 when that face is the metal.
int result_side(const ProblemModel& m, int b, int n, int side) {
  // An interface has a medium on both faces and its arrays follow the sides directly. A one-faced
  // conductor keeps its field in the side-1 arrays even when the medium lies on side 2.
  if (m.boundary_type[std::size_t(b)] == BoundaryKind::interface) return side;
  switch (conductor_face_of(m, n)) {
    case ConductorFace::normal_side: return side == 1 ? 1 : 0;
    case ConductorFace::reversed: return side == 2 ? 1 : 0;
    case ConductorFace::two_faced: return side;
  }
  return 0;
}

}  // namespace

// Visits both faces of each element, finds the medium there and offers the stresses at the
// element's two end nodes to that medium's entry.
std::vector<MediumStress> highest_stress_per_medium(const RunState& run, const std::vector<bool>& left_out) {
  const ProblemModel& m = run.model;
  const RegionMap& map = run.regions;
  std::vector<MediumStress> media;
  if (map.regions.empty()) return media;
  const bool resistive = m.field_type == FieldType::ac_resistive;
  // Finds or creates the entry of a medium. Resistivity separates media only in a
  // capacitive-resistive field; otherwise the entry keeps that of the first face met. The
  // reference holds only until the next call, since adding an entry may move the vector.
  const auto medium_of = [&](double eps, double rho) -> MediumStress& {
    for (MediumStress& x : media)
      if (same_value(x.permittivity, eps) && (!resistive || same_value(x.resistivity, rho))) return x;
    MediumStress fresh;
    fresh.permittivity = eps;
    fresh.resistivity = rho;
    fresh.at.value = -1.0;
    media.push_back(fresh);
    return media.back();
  };
  for (int b = 0; b <= m.last_boundary; ++b)
    for (int e = boundary_first_node(m, b); e <= boundary_last_element(m, b); ++e)
      for (const int side : {1, 2}) {
        const int region = side_region(map, e, side);
        // Faces with no region, or with one that is not a medium, carry no stress to report.
        if (region < 0 || map.regions[std::size_t(region)].kind != RegionKind::medium) continue;
        const Region& r = map.regions[std::size_t(region)];
        // An interface side is in the medium it declares (a region with an
        // interface ending free in it holds two).
        const bool interface = m.boundary_type[std::size_t(b)] == BoundaryKind::interface;
        const double eps = interface ? (side == 1 ? m.permittivity1[std::size_t(b)] : m.permittivity2[std::size_t(b)])
                                     : r.permittivity;
        const double rho = interface ? (side == 1 ? m.vol_rho1[std::size_t(b)] : m.vol_rho2[std::size_t(b)])
                                     : r.resistivity;
        MediumStress& x = medium_of(eps, rho);
        // Both sides of an element may be in the same medium; they are visited one after the
        // other, so comparing with the last entry is enough to list it once.
        if (x.elements.empty() || x.elements.back() != e) x.elements.push_back(e);
        for (const int n : {e, element_end(m, e).node}) {
          if (std::size_t(n) < left_out.size() && left_out[std::size_t(n)]) continue;
          // A conductor node at a triple point shows the interface's side-1
          // field: the interface's end node holds both media there.
          if (!interface && is_triple_point(map, n)) continue;
          const int rs = result_side(m, b, n, side);
          if (rs == 0) continue;
          const Complex er = rs == 1 ? run.node_er1[std::size_t(n)] : run.node_er2[std::size_t(n)];
          const Complex ez = rs == 1 ? run.node_ez1[std::size_t(n)] : run.node_ez2[std::size_t(n)];
          const double v = field_peak(er, ez);
          // The first node wins a tie, as in the report's listing.
          if (v > x.at.value || (v == x.at.value && n < x.at.node)) {
            // The place, side, phase and components are replaced together, so they always describe
            // the same node. A node shared by two elements is offered twice without harm.
            x.at = {v, n, m.node_r[std::size_t(n)], m.node_z[std::size_t(n)]};
            x.boundary = b;
            x.side = rs;
            x.phase = peak_time_angle(er, ez);
            const bool instant = m.field_type != FieldType::dc && m.frequency > time_angle_frequency_limit;
            const double theta = instant ? x.phase : pi / 2.0;
            x.er = instantaneous_value(er, theta);
            x.ez = instantaneous_value(ez, theta);
          }
        }
      }
  // Orders the media by their values instead of by the boundary that met them first.
  std::stable_sort(media.begin(), media.end(), [](const MediumStress& a, const MediumStress& b) {
    return a.permittivity != b.permittivity ? a.permittivity < b.permittivity : a.resistivity < b.resistivity;
  });
  return media;
}

SystemSummary summarize_results(const RunState& run) {
  const ProblemModel& m = run.model;
  SystemSummary s;
  s.geometry = m.geometry;
  s.field_type = m.field_type;
  s.frequency = m.frequency;
  s.external_field = m.external_field;
  s.boundaries.resize(std::size_t(m.last_boundary + 1));
  // Entry b must be boundary b, because the later steps look conductors up by boundary index.
  for (int b = 0; b <= m.last_boundary; ++b) summarize_boundary(run, b, s.boundaries[std::size_t(b)]);
  summarize_maximum(run, s);
  summarize_capacitance(s);
  summarize_utilisation(run, s);
  s.media = highest_stress_per_medium(run);
  s.regions = run.regions.regions;
  return s;
}
