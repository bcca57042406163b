/*
 * Has the region map built from the model, stores it in the run and presents it in two forms: a
 * line-based file with counts, meant for programs, and an indented listing for people. The map
 * must be built first, since both outputs read only what it holds. Regions and boundaries are
 * counted from 0 in memory and from 1 in the output.
 */
#include "solver/run/map_regions.h"

#include <cmath>

#include "solver/base/text_file.h"
#include "solver/run/run_state.h"

// The face rule is copied into the model, so it must be assigned after the map is built and again
// whenever the map is rebuilt.
void map_regions(RunState& run) {
  run.regions = build_region_map(run.model, run.report.get());
  run.model.conductor_face = run.regions.conductor_face;
}

// Does nothing while the map is empty or no report is open.
void write_region_listing(RunState& run) {
  if (run.regions.regions.empty() || !run.report) return;
  const std::string text = region_listing(run.regions, run.model.geometry == Geometry::axisymmetric,
                                          run.model.field_type == FieldType::ac_resistive);
  std::fprintf(run.report.get(), "\n\n##\t Regions of the arrangement\t##\n\n%s", text.c_str());
}

void write_region_file(const RegionMap& map, const std::filesystem::path& directory) {
  TextFile file = open_for_writing(file_in(directory, region_file_name));
  std::FILE* out = file.get();
  std::fputs("# ferrin region map: regions N, then per region its record, the sides facing it and its loops\n", out);
  std::fprintf(out, "regions %zu\n", map.regions.size());
  // Each count precedes the items it covers, so a reader knows how many lines follow. A region
  // with two sides and one loop of four points takes eight lines: its record, two sides, the loop
  // header and four points. Media and the inside point carry 17 digits, outline points nine.
  for (std::size_t k = 0; k < map.regions.size(); ++k) {
    const Region& r = map.regions[k];
    std::fprintf(out, "region %zu %s %s %.17g %.17g %.17g %.17g %zu %zu\n", k + 1,
                 r.kind == RegionKind::metal ? "metal" : "medium", r.bounded ? "bounded" : "unbounded",
                 r.permittivity, r.resistivity, r.inside.r, r.inside.z, r.sides.size(), r.loops.size());
    for (const RegionSide& s : r.sides) std::fprintf(out, "    side %d %d\n", s.boundary + 1, s.side);
    for (const auto& loop : r.loops) {
      std::fprintf(out, "    loop %zu\n", loop.size());
      for (const RegionPoint& p : loop) std::fprintf(out, "    %.9g %.9g\n", p.r, p.z);
    }
  }
  close_checked(file);
}

namespace {

// Coordinates below this (m) are rounding noise of a point on the axis or
// the plane.
constexpr double coordinate_noise = 1e-12;

// A value such as -3e-17 prints as 0, and so does a negative zero, which would otherwise appear as
// "-0".
double shown(double v) { return std::fabs(v) < coordinate_noise ? 0.0 : v; }

}  // namespace

std::string region_listing(const RegionMap& map, bool axisymmetric, bool resistive) {
  std::string out;
  char text[256];
  for (std::size_t k = 0; k < map.regions.size(); ++k) {
    const Region& r = map.regions[k];
    std::snprintf(text, sizeof text, "  Region %zu (%s), a point inside: %s = %.6g m, %s = %.6g m\n", k + 1,
                  r.bounded ? "closed" : "open space round the arrangement", axisymmetric ? "r" : "x", shown(r.inside.r),
                  axisymmetric ? "z" : "y", shown(r.inside.z));
    out += text;
    // Metal gets no material values; for a medium the line is built in pieces, with the
    // resistivity added on request before the line ends.
    if (r.kind == RegionKind::metal) {
      out += "      metal (the inside of a conductor)\n";
    } else {
      std::snprintf(text, sizeof text, "      relative permittivity %.6g%s", r.permittivity,
                    r.declared ? "" : " (the gas: no interface declares it)");
      out += text;
      if (resistive) {
        std::snprintf(text, sizeof text, ", volume resistivity %.6g Ohm m", r.resistivity);
        out += text;
      }
      out += "\n";
    }
    for (const int b : r.free_ends) {
      std::snprintf(text, sizeof text,
                    "      boundary %d ends free in it: the media on its two sides meet round its free end\n", b + 1);
      out += text;
    }
    out += "      boundaries around it:";
    if (r.sides.empty()) out += " none";
    for (const RegionSide& s : r.sides) {
      std::snprintf(text, sizeof text, " %d (side %d)", s.boundary + 1, s.side);
      out += text;
    }
    out += "\n";
  }
  return out;
}
