/*
 * Writes a discharge inception result as a commented header followed by a table of points. The
 * stored fields belong to the voltages as the model gives them, and the factor scales both to
 * inception while the file is written. Whether the result has a start decides the branch: without
 * one the header gives only the factor below which there is no inception, and the table stays
 * empty.
 */
#include "solver/plots/write_inception_file.h"

#include <cstdio>

#include "solver/base/text_file.h"

void write_inception_file(const ProblemModel& model, const InceptionSettings& settings,
                          const InceptionResult& result) {
  TextFile file = open_for_writing(inception_file_name);
  std::FILE* out = file.get();
  std::fprintf(out, "# norvex.inc: the field line that sets the discharge inception\n");
  std::fprintf(out, "# gas %s\n", settings.gas.name);
  std::fprintf(out, "# pressure_bar %.9g\n", settings.pressure_bar);
  std::fprintf(out, "# temperature_celsius %.9g\n", settings.temperature_celsius);
  std::fprintf(out, "# relative_density %.9g\n", result.density);
  std::fprintf(out, "# streamer_constant %.9g\n", settings.k);
  std::fprintf(out, "# critical_field_v_per_m %.9g\n", result.critical_field);
  std::fprintf(out, "# field %s\n", model.field_type == FieldType::dc ? "dc" : "ac-peak");
  if (!result.start) {
    std::fprintf(out, "# factor none\n");
    std::fprintf(out, "# no_inception_below_factor %.9g\n", result.most_factor);
  } else {
    const SurfaceStart& s = *result.start;
    const double f = result.factor;
    std::fprintf(out, "# factor %.12g\n", f);
    // Boundaries count from 0 here and from 1 in the file. Conductors at zero potential are left
    // out; one at 1000 V with a factor of 2.5 is written as 2500 V.
    for (int b = 0; b <= model.last_boundary; ++b)
      if (model.boundary_type[b] == BoundaryKind::known_potential && complex_abs(model.known_potential[b]) > 0.0)
        std::fprintf(out, "# inception_voltage_v %d %.9g\n", b + 1, f * complex_abs(model.known_potential[b]));
    if (model.external_field != 0.0)
      std::fprintf(out, "# inception_external_field_v_per_m %.9g\n", f * model.external_field);
    std::fprintf(out, "# start %s %d %d %.9g %.9g %.9g\n", s.insulator ? "insulator" : "conductor", s.boundary + 1,
                 s.node, s.fraction, s.surface.x, s.surface.y);
    std::fprintf(out, "# highest_surface_field_at_inception_v_per_m %.9g\n", f * result.highest_surface_field);
    std::fprintf(out, "# zone_integral %.9g\n", result.zone.integral);
    std::fprintf(out, "# zone_length_m %.9g\n", result.zone.length);
    std::fprintf(out, "# zone_from_m %.9g\n", result.zone.from);
    std::fprintf(out, "# zone_to_m %.9g\n", result.zone.to);
  }
  std::fprintf(out, "# columns s_m r_m z_m field_v_per_m alpha_eff_per_m in_gas\n");
  if (result.start)
    for (const InceptionPoint& p : result.line) {
      // Ionization is not proportional to the field, so it is evaluated at the scaled field
      // instead of being multiplied by the factor; points outside the gas get 0.
      const double e = result.factor * p.e;
      const double alpha = p.in_gas ? effective_ionization(settings.gas, e, result.density) : 0.0;
      std::fprintf(out, "%.9g %.9g %.9g %.9g %.9g %d\n", p.s, p.r, p.z, e, alpha, p.in_gas ? 1 : 0);
    }
  close_checked(file);
}
