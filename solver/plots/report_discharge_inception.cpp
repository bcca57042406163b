/*
 * Prints the outcome of an inception search to standard output, computing nothing beyond scaling
 * and unit conversion. After a common heading the report ends in one of three ways: no surface
 * with a field, no inception up to the highest factor, or an inception with its starting point and
 * ionization zone. The first two return early, so the optional start is dereferenced only when it
 * is set. Surface fields in the result belong to the applied potentials and are multiplied by a
 * factor before printing.
 */
#include "solver/plots/report_discharge_inception.h"

#include <cstdio>

#include "solver/plots/write_inception_file.h"

namespace {

// Every live conductor's potential times the factor (a.c.: the amplitude,
// the peak of the voltage).
void print_voltages(const ProblemModel& m, double factor, const char* indent) {
  bool any = false;
  for (int b = 0; b <= m.last_boundary; ++b) {
    if (m.boundary_type[b] != BoundaryKind::known_potential) continue;
    // The magnitude drops the sign: a conductor at -500 V with factor 2 is listed as 1000 V
    // (applied 500 V).
    const double v = complex_abs(m.known_potential[b]);
    // Skips conductors at zero potential, and a NaN magnitude too, since the comparison is
    // negated.
    if (!(v > 0.0)) continue;
    any = true;
    std::printf("%sconductor %d: %.6g V (applied %.6g V)\n", indent, b + 1, factor * v, v);
  }
  if (m.external_field != 0.0)
    std::printf("%sthe external field: %.6g V/m (applied %.6g V/m)\n", indent, factor * m.external_field,
                m.external_field);
  else if (!any)
    std::printf("%sno conductor is live and there is no external field\n", indent);
}

}  // namespace

void report_discharge_inception(const ProblemModel& m, const InceptionSettings& settings, const InceptionResult& r) {
  std::printf("\n Discharge inception in %s at %.6g bar and %.6g degC (density %.6g of 1 bar, 20 degC)\n",
              settings.gas.name, settings.pressure_bar, settings.temperature_celsius, r.density);
  std::printf("   coefficient: %s\n", settings.gas.reference);
  // The factor 1e-5 turns V/m into kV/cm: 2.5e6 V/m prints as 25.
  std::printf("   streamer constant K = %.6g, critical field %.6g kV/cm\n", settings.k, r.critical_field * 1e-5);
  if (m.field_type != FieldType::dc)
    std::printf("   a.c.: lines traced at the instant of the peak at their start, the integral taken over the\n"
                "   peak of the field at every point; voltages are peak values\n");
  if (r.surfaces_facing_gas == 0 || !(r.highest_surface_field > 0.0)) {
    std::printf("\n No surface facing the gas (relative permittivity 1) carries a field: no discharge can start.\n");
    std::printf("   %s holds no line\n\n", inception_file_name);
    return;
  }
  std::printf("   %d field lines traced from the %d surface points facing the gas\n", r.lines_traced,
              r.surfaces_facing_gas);
  // With a highest factor of 10, a surface field of 1e6 V/m and a critical field of 2.5e6 V/m, the
  // ratio printed is 4.
  if (!r.start) {
    std::printf("\n No discharge inception below %.6g times the applied potentials, where the highest surface\n"
                " stress is %.6g times the critical field:\n",
                r.most_factor, r.most_factor * r.highest_surface_field / r.critical_field);
    print_voltages(m, r.most_factor, "   no inception below, ");
    std::printf("   %s holds no line\n\n", inception_file_name);
    return;
  }
  const SurfaceStart& s = *r.start;
  std::printf("\n Inception at %.6g times the applied potentials:\n", r.factor);
  print_voltages(m, r.factor, "   ");
  // Boundaries are numbered from 1 here, as in print_voltages, while the node index is printed as
  // stored.
  std::printf("   starting point on %s %d at node %d", s.insulator ? "the insulator surface, boundary" : "conductor",
              s.boundary + 1, s.node);
  if (s.fraction > 0.0) std::printf(" + %.3g of its element", s.fraction);
  std::printf(", r = %.6g m, z = %.6g m\n", s.surface.x, s.surface.y);
  std::printf("   field there at inception %.6g kV/cm; highest surface stress at inception %.6g kV/cm\n",
              r.factor * r.line[static_cast<std::size_t>(r.start_index)].e * 1e-5,
              r.factor * r.highest_surface_field * 1e-5);
  std::printf("   ionization zone %.6g m long, integral of alpha_eff %.6g\n", r.zone.length, r.zone.integral);
  std::printf("   the critical field line is in %s\n\n", inception_file_name);
}
