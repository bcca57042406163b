/*
 * Turns the summary of a solved run into one text of aligned label and value lines, in a fixed
 * order: field and geometry, each boundary, system maximum, capacitance, utilisation factor, media
 * and regions. Writing starts from the run's condensed results, builds the whole text in memory,
 * and only then opens the file, so console and file receive the same string. The text builder
 * computes hardly anything itself; it picks units, axis names and wording from the geometry and
 * field type, and uses flags, negative values and empty lists in the summary to decide what to
 * leave out or explain.
 */
#include "solver/run/write_summary.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "solver/base/physical_constants.h"
#include "solver/run/engineering_units.h"
#include "solver/run/run_state.h"
#include "solver/run/summarize_results.h"
#include "solver/base/text_file.h"

namespace {

constexpr int label_width = 28;

// The pattern must hold exactly one conversion for a double. Its fixed words count towards the 63
// characters that fit, and anything longer is cut without an error.
std::string format(const char* pattern, double value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

double degrees(double radians) { return radians * 180.0 / pi; }

// There is no default case, so a compiler can warn when a new kind is left out; the last return
// serves only values outside the listed kinds.
const char* kind_name(BoundaryKind kind) {
  switch (kind) {
    case BoundaryKind::known_potential: return "known-potential conductor";
    case BoundaryKind::interface: return "dielectric interface";
    case BoundaryKind::floating: return "floating conductor";
  }
  return "boundary";
}

// A real value, or for a.c. its phasor as magnitude and phase.
std::string phasor_text(Complex v, bool ac, const std::string& unit) {
  if (!ac) return with_prefix(v.re, unit);
  // A zero phasor gets phase 0 explicitly, because atan2 returns pi for a real part of -0.0 and
  // would print 180 degrees. A value of -1 + 0i does print as 180.00 deg.
  const double phase = (v.re == 0.0 && v.im == 0.0) ? 0.0 : degrees(std::atan2(v.im, v.re));
  return with_prefix(complex_abs(v), unit) + format(", phase %.2f deg", phase);
}

// Coordinates below this (m) are rounding noise of a point on the axis or
// the plane.
constexpr double coordinate_noise = 1e-12;

// Returns a plain 0.0 for tiny values of either sign, so -3e-17 is printed as 0. It affects the
// printed text only; the stored coordinates stay as they are.
double shown(double coordinate) { return std::fabs(coordinate) < coordinate_noise ? 0.0 : coordinate; }

std::string at_node(const StressAt& s, const char* r_name, const char* z_name) {
  char text[128];
  std::snprintf(text, sizeof text, "   at node %d (%s = %.6g m, %s = %.6g m)", s.node, r_name, shown(s.r),
                z_name, shown(s.z));
  return text;
}

// The label is padded to label_width after two blanks, so values line up for labels of up to 28
// characters. A longer label pushes its value to the right.
void line(std::string& out, const std::string& label, const std::string& value) {
  char head[64];
  std::snprintf(head, sizeof head, "  %-*s", label_width, label.c_str());
  out += head + value + "\n";
}

}  // namespace

std::string summary_text(const SystemSummary& s) {
  const bool ac = s.field_type != FieldType::dc;
  const bool axi = s.geometry == Geometry::axisymmetric;
  const char* r_name = axi ? "r" : "x";
  const char* z_name = axi ? "z" : "y";
  // Appended to the units of charge and capacitance: a planar arrangement counts them per metre of
  // depth, giving "C/m" and "F/m".
  const std::string per = axi ? "" : "/m";
  std::string out = "Summary of the solution\n\n";
  out += axi ? "Axisymmetric arrangement (r, z), " : "Planar arrangement (x, y), charges per metre of depth, ";
  if (s.field_type == FieldType::dc)
    out += "d.c. field.\n";
  else
    out += std::string(s.field_type == FieldType::ac_capacitive ? "a.c. capacitive field" : "a.c. capacitive-resistive field") +
           (s.ac_instant ? format(" at %g Hz", s.frequency) : std::string(" at d.c.")) +
           ": potentials and charges are phasors (magnitude, phase), stresses are peaks over a cycle.\n";
  if (s.external_field != 0.0) out += "External field along " + std::string(z_name) + ": " + stress_text(s.external_field) + ".\n";
  out += "1 kV/mm = 1 MV/m. The ground plane " + std::string(z_name) + " = 0 is at 0 V.\n";

  for (std::size_t i = 0; i < s.boundaries.size(); ++i) {
    const BoundarySummary& b = s.boundaries[i];
    char head[160];
    std::snprintf(head, sizeof head, "\nBoundary %zu: %s, %s, %d elements, nodes %d to %d\n", i + 1, kind_name(b.type),
                  b.closed ? "closed" : "open", b.elements, b.first_node, b.last_node);
    out += head;
    if (b.type == BoundaryKind::interface) {
      line(out, "relative permittivity",
           format("%g (side 1, the normal's side)", b.permittivity1) + format(", %g (side 2)", b.permittivity2));
      const char* names[3] = {"resultant", "normal", "tangential"};
      for (int side = 0; side < 2; ++side)
        for (int k = 0; k < 3; ++k) {
          // The six maxima lie side by side, three for each side in the order of names: the
          // tangential stress of side 2 is entry 3 * 1 + 2 = 5.
          const StressAt& h = b.highest[std::size_t(3 * side + k)];
          // Both label beginnings are 16 characters long, which keeps the component names in one
          // column below the side number.
          line(out, (k == 0 ? "side " + std::to_string(side + 1) + ", highest " : "        highest ") + names[k],
               stress_text(h.value) + at_node(h, r_name, z_name));
        }
      line(out, "total charge", phasor_text(b.total_charge, ac, "C" + per) +
                                    (s.field_type == FieldType::ac_resistive ? "   (free plus polarisation charge of the interface)"
                                                       : "   (polarisation charge of the interface)"));
      // An interface has neither a potential nor a free charge line, so the conductor lines below
      // are skipped.
      continue;
    }
    line(out, b.type == BoundaryKind::floating ? "potential (computed)" : "potential", phasor_text(b.potential, ac, "V"));
    line(out, "highest stress", stress_text(b.highest[0].value) + at_node(b.highest[0], r_name, z_name));
    line(out, "total charge", phasor_text(b.total_charge, ac, "C" + per) + "   (free plus polarisation charge)");
    if (b.free_charge_known) {
      // Equal bounds mean a single medium, otherwise the range is given. The closing bracket is
      // part of these patterns; its opening one is added where the line is put together.
      const std::string medium = b.medium_low == b.medium_high
                                     ? format("next to a medium of relative permittivity %g)", b.medium_low)
                                     : format("next to media of relative permittivity %g", b.medium_low) +
                                           format(" to %g)", b.medium_high);
      line(out, "free charge", phasor_text(b.free_charge, ac, "C" + per) + "   (" + medium);
    } else {
      line(out, "free charge", "not given: the medium next to some of its elements cannot be decided");
    }
  }

  out += "\nHighest stress of the system\n";
  // With no valid boundary index, such as -1, the heading stands alone and the boundary list is
  // not accessed.
  if (s.max_boundary >= 0 && std::size_t(s.max_boundary) < s.boundaries.size()) {
    const BoundarySummary& b = s.boundaries[std::size_t(s.max_boundary)];
    std::string where = "boundary " + std::to_string(s.max_boundary + 1) + " (" + kind_name(b.type) + ")";
    // A sheet (a conductor with a medium on both faces) may peak on its other face.
    if (b.type == BoundaryKind::interface || s.max_side == 2) where += ", side " + std::to_string(s.max_side);
    line(out, "resultant", stress_text(s.max_stress.value));
    line(out, "where", where + at_node(s.max_stress, r_name, z_name));
    // Field components change over a cycle, so their signs belong to one instant, which is named
    // only when the summary has one.
    const std::string when = s.ac_instant ? format(" at the time instant %.4f degrees", degrees(s.max_phase)) : "";
    line(out, std::string("E") + r_name, with_prefix(s.max_er, "V/m") + "   (signed" + when + ")");
    line(out, std::string("E") + z_name, with_prefix(s.max_ez, "V/m") + "   (signed" + when + ")");
  }

  out += "\nCapacitance to ground\n";
  if (s.capacitance_known)
    line(out, "boundary " + std::to_string(s.live_conductor + 1),
         with_prefix(s.capacitance, "F" + per) + "   (its free charge over its potential; the other conductors at 0 V or floating)");
  else
    line(out, "not given", s.capacitance_note);

  out += "\nField utilisation factor (mean field V/d over the highest stress)\n";
  if (s.utilisation_known) {
    line(out, "factor", format("%.6g", s.utilisation));
    // A negative gap_to stands for the ground plane; other values are boundary indices from 0,
    // printed from 1.
    const std::string to = s.gap_to < 0 ? std::string("the ground plane")
                                        : "boundary " + std::to_string(s.gap_to + 1) + " (at another potential)";
    // The quotient relies on utilisation_known for a usable distance: 100 kV over 0.1 m gives 1e6
    // V/m, or 1 kV/mm.
    line(out, "mean field V/d", with_prefix(s.gap_voltage, "V") + " / " + with_prefix(s.gap_distance, "m") + " = " +
                                    stress_text(s.gap_voltage / s.gap_distance));
    line(out, "d", "the shortest distance from boundary " + std::to_string(s.utilisation_conductor + 1) + " to " + to);
  } else {
    line(out, "not given", s.utilisation_note);
  }

  if (!s.media.empty()) {
    out += "\nHighest stress in each medium (on the faces that touch it)\n";
    const bool resistive = s.field_type == FieldType::ac_resistive;
    for (const MediumStress& x : s.media) {
      const std::string label = format("relative permittivity %g", x.permittivity);
      const std::string rho = resistive ? format("   (volume resistivity %g Ohm m)", x.resistivity) : "";
      // A negative stress marks a medium that no face touches. This has to be tested before
      // x.boundary is used as an index below, which has no range check of its own.
      if (x.at.value < 0.0) {
        line(out, label, "no face touches it" + rho);
        continue;
      }
      const BoundarySummary& b = s.boundaries[std::size_t(x.boundary)];
      std::string where = "   on boundary " + std::to_string(x.boundary + 1) + " (" + kind_name(b.type) + ")";
      if (b.type == BoundaryKind::interface || x.side == 2) where += ", side " + std::to_string(x.side);
      line(out, label, stress_text(x.at.value) + where + at_node(x.at, r_name, z_name) + rho);
    }
  }
  if (!s.regions.empty()) {
    out += "\nRegions of the arrangement\n";
    for (std::size_t k = 0; k < s.regions.size(); ++k) {
      const Region& r = s.regions[k];
      std::string medium = r.kind == RegionKind::metal ? std::string("metal (the inside of a conductor)")
                                                       : format("relative permittivity %g", r.permittivity);
      if (r.kind == RegionKind::medium && s.field_type == FieldType::ac_resistive)
        medium += format(", %g Ohm m", r.resistivity);
      // A medium that was not declared in the input is the surrounding gas.
      if (r.kind == RegionKind::medium && !r.declared) medium += " (the gas)";
      char inside[160];
      std::snprintf(inside, sizeof inside, ", a point inside (%s = %.6g m, %s = %.6g m)", r_name, shown(r.inside.r),
                    z_name, shown(r.inside.z));
      line(out, "region " + std::to_string(k + 1), medium + (r.bounded ? "" : ", the open space round it all") + inside);
      std::string around;
      for (const RegionSide& side : r.sides)
        around += (around.empty() ? "" : ", ") + ("boundary " + std::to_string(side.boundary + 1)) + " side " +
                  std::to_string(side.side);
      line(out, "  faced by", around.empty() ? std::string("no boundary") : around);
    }
  }
  return out;
}

void write_summary(const RunState& run) {
  // The text is complete before the file is opened, so an exception while summarizing leaves the
  // file unopened.
  const std::string text = summary_text(summarize_results(run));
  TextFile file = open_for_writing(file_in(run.directory, summary_file_name));
  std::fputs(text.c_str(), file.get());
  // Output is buffered, so a full disk may show only when the buffer is flushed on closing; the
  // checked close comes before the console copy for that reason.
  close_checked(file);
  if (run.console && run.run_mode < 0.0) {
    std::fputs("\n", stdout);
    std::fputs(text.c_str(), stdout);
  }
}
