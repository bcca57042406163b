#include "solver/run/read_iteration_inputs.h"

#include <cstdio>
#include <string>
#include <vector>

#include "solver/base/read_numbers.h"
#include "solver/base/run_error.h"
#include "solver/run/run_mode.h"
#include "solver/base/text_file.h"

namespace {

// A list count above this is a corrupt file rather than a list of ranges:
// it is far more than one entry per node of the largest problems solved.
constexpr int list_entry_limit = 1'000'000;

bool is_dielectric(const ProblemModel& m, int b) { return m.boundary_type[b] == BoundaryKind::interface; }

void check_index(const TextFile& file, int value, int last, const char* kind) {
  if (value < 0 || value > last)
    throw_bad_content(file, std::string(kind) + " " + std::to_string(value) +
                                " does not exist (norvex.in has " + kind + "s 0 to " +
                                std::to_string(last) + ")");
}

// The assembly divides by every resistivity: zero or less is no material
// and would give an unsolvable or a meaningless system.
void check_resistivity(const TextFile& file, double rho, const char* kind, int index) {
  if (!(rho > 0.0))
    throw_bad_content(file, std::string("the resistivity of ") + kind + " " + std::to_string(index) +
                                " is not greater than 0 (" + std::to_string(rho) + ")");
}

// Room for entries 0 to last of a list, zero-filled: a short file leaves the
// missing entries at 0.
void size_list(const TextFile& file, std::vector<int>& list, int last, const char* what) {
  if (last >= list_entry_limit)
    throw_bad_content(file, std::string(what) + " " + std::to_string(last) + " is implausibly large");
  list.assign(last >= 0 ? std::size_t(last) + 1 : 0, 0);
}

// A range of vferrin.in that the driver handed over: the message names the
// user's file, which holds the mistake.
void check_range_index(const TextFile& file, int value, int last, const char* kind) {
  if (value < 0 || value > last)
    throw RunError("Error in file vferrin.in (handed to the solver as " + file.name + "): " + kind + " " +
                   std::to_string(value) + " of a range does not exist (norvex.in has " + kind + "s 0 to " +
                   std::to_string(last) + ").\n");
}

// Reads pairs of first and last index (both checked against 0..last_index)
// into entries 0 to last of the two lists.
void read_ranges(TextFile& file, int last, std::vector<int>& first_list, std::vector<int>& last_list,
                 int last_index, const char* kind) {
  size_list(file, first_list, last, "the index of the last range");
  size_list(file, last_list, last, "the index of the last range");
  const std::string what = std::string("the first and last ") + kind + " of a range";
  for (int k = 0; k <= last; ++k) {
    if (!read_int(file, first_list[k], what)) return;
    check_range_index(file, first_list[k], last_index, kind);
    if (!read_int(file, last_list[k], what)) return;
    check_range_index(file, last_list[k], last_index, kind);
  }
}

int read_single_flag(const std::string& name, int fallback) {
  TextFile file = open_for_reading(name);
  int value = fallback;
  read_int(file, value, "one whole number");
  return value;
}

void read_vol_settings(RunState& run) {
  const ProblemModel& m = run.model;
  IterationSettings& s = run.settings;
  TextFile file = open_for_reading("v_norvex.vin");
  read_int(file, s.vol_iterate, "the volume-iteration flag");
  if (s.vol_iterate != 1) return;
  read_int(file, s.last_vol_boundary, "the index of the last listed boundary");
  read_int(file, s.vol_pass, "the iteration pass");
  size_list(file, s.vol_boundaries, s.last_vol_boundary, "the index of the last listed boundary");
  for (int& b : s.vol_boundaries) {
    if (!read_int(file, b, "a boundary number")) break;
    // The driver hands over the boundaries of vferrin.in counted from 0; the
    // user wrote them counted from 1, as norvex.in and every listing count.
    if (b < 0 || b > m.last_boundary)
      throw RunError("Error in file vferrin.in (handed to the solver as v_norvex.vin): volume boundary " +
                     std::to_string(b + 1) + " does not exist (norvex.in has " +
                     (m.last_boundary == 0 ? std::string("only boundary 1")
                                           : "boundaries 1 to " + std::to_string(m.last_boundary + 1)) +
                     ").\n");
    s.vol_node_count += boundary_last_element(m, b) - boundary_first_node(m, b);
  }
}

void write_volume_listing_of_nodes(std::FILE* out, const ProblemModel& m, int b) {
  for (int n = boundary_first_node(m, b); n <= boundary_last_node(m, b); ++n) {
    std::fprintf(out, "Node =  %4d\tVol-Rho[Side-1] = %e\t ", n, double(m.vol_rho1[n]));
    std::fprintf(out, "Vol-Rho[Side-2] = %e\n", double(m.vol_rho2[n]));
  }
}

// Turns the per-boundary volume resistivities of the problem file into
// per-node values on every dielectric boundary.
void spread_volume_resistivities(RunState& run) {
  ProblemModel& m = run.model;
  std::FILE* out = run.report.get();
  // The per-boundary values live in the first entries, which are node
  // entries too: save them all before any node is overwritten.
  std::vector<double> rho1(std::size_t(m.last_boundary + 1)), rho2(rho1.size());
  for (int b = 0; b <= m.last_boundary; ++b) {
    rho1[b] = m.vol_rho1[b];
    rho2[b] = m.vol_rho2[b];
  }
  const bool first_pass = run.settings.vol_pass == 1;
  std::fputs("##\t Volume resistivities(Ohm.m) on dielectric boundaries\t##\n", out);
  for (int b = 0; b <= m.last_boundary; ++b) {
    if (!is_dielectric(m, b)) continue;
    if (first_pass) std::fprintf(out, "  \n\t Dielectric boundary #%2d --- \n\n", b + 1);
    for (int n = boundary_first_node(m, b); n <= boundary_last_node(m, b); ++n) {
      m.vol_rho1[n] = rho1[b];
      m.vol_rho2[n] = rho2[b];
    }
    if (first_pass) write_volume_listing_of_nodes(out, m, b);
  }
}

// The driver's side-1 volume resistivities of single nodes ("v_norvex.vol").
void apply_driver_volume_resistivities(RunState& run) {
  ProblemModel& m = run.model;
  TextFile file = open_for_reading("v_norvex.vol");
  for (int k = 0; k < run.settings.vol_node_count; ++k) {
    int node = 0;
    if (!read_int(file, node, "a node number")) break;
    check_index(file, node, m.last_node, "node");
    double rho = 0.0;
    if (!read_float(file, rho, "a volume resistivity")) break;
    check_resistivity(file, rho, "node", node);
    m.vol_rho1[node] = rho;
  }
  std::FILE* out = run.report.get();
  for (int b = 0; b <= m.last_boundary; ++b) {
    if (!is_dielectric(m, b)) continue;
    std::fprintf(out, "  \n\t Dielectric boundary #%2d --- \n", b + 1);
    write_volume_listing_of_nodes(out, m, b);
  }
}

// "rho_sur_pnt.in": records of first element, last element and surface
// resistivity, until a first element cannot be read; later records win.
void apply_surface_point_file(ProblemModel& m) {
  TextFile file = open_for_reading("rho_sur_pnt.in");
  for (;;) {
    int first = 0;
    if (!read_int(file, first, "the first element of a record")) return;
    check_index(file, first, m.last_node, "element");
    const int last = require_int(file, "the last element of a record");
    check_index(file, last, m.last_node, "element");
    const double rho = require_float(file, "a surface resistivity");
    check_resistivity(file, rho, "element", first);
    for (int e = first; e <= last; ++e) m.sur_rho[e] = rho;
  }
}

void read_sur_settings(RunState& run) {
  ProblemModel& m = run.model;
  IterationSettings& s = run.settings;
  TextFile file = open_for_reading("v_norvex.sin");
  read_int(file, s.sur_point_file_flag, "the point-file flag");
  if (s.sur_point_file_flag == 1) apply_surface_point_file(m);
  read_int(file, s.sur_iterate, "the surface-iteration flag");
  if (s.sur_iterate != 1) return;
  read_int(file, s.last_sur_range, "the index of the last range");
  read_int(file, s.sur_pass, "the iteration pass");
  read_int(file, s.sur_element_total, "the element count");
  read_ranges(file, s.last_sur_range, s.sur_range_first, s.sur_range_last, m.last_node, "element");
}

// The driver's surface resistivities of single elements ("v_norvex.sur").
void apply_driver_surface_resistivities(RunState& run) {
  ProblemModel& m = run.model;
  TextFile file = open_for_reading("v_norvex.sur");
  int count = 0;
  if (!read_int(file, count, "the number of records")) return;
  run.settings.sur_element_total = count;
  for (int k = 0; k < count; ++k) {
    int element = 0;
    if (!read_int(file, element, "an element number")) break;
    check_index(file, element, m.last_node, "element");
    double rho = 0.0;
    if (!read_float(file, rho, "a surface resistivity")) break;
    check_resistivity(file, rho, "element", element);
    m.sur_rho[element] = rho;
  }
}

void write_surface_listing(RunState& run) {
  const ProblemModel& m = run.model;
  std::FILE* out = run.report.get();
  std::fputs("\n##\t Surface resistivities(Ohm) on dielectric boundaries\t##\n", out);
  for (int b = 0; b <= m.last_boundary; ++b) {
    if (!is_dielectric(m, b)) continue;
    std::fprintf(out, "  \n\n\t Dielectric boundary #%2d --- \n\n", b + 1);
    int on_line = 0;
    for (int e = boundary_first_node(m, b); e <= boundary_last_element(m, b); ++e) {
      std::fprintf(out, "Element =  %4d\tSur-Rho = %e\t ", e, double(m.sur_rho[e]));
      if (++on_line == 2) {
        std::fputs("\n", out);
        on_line = 0;
      }
    }
  }
}

void read_charge_settings(RunState& run) {
  IterationSettings& s = run.settings;
  TextFile file = open_for_reading("v_norvex.nin");
  read_int(file, s.charge_iterate, "the charge-iteration flag");
  if (s.charge_iterate != 1) return;
  read_int(file, s.last_charge_range, "the index of the last range");
  read_int(file, s.charge_pass, "the iteration pass");
  read_ranges(file, s.last_charge_range, s.charge_range_first, s.charge_range_last, run.model.last_node,
              "node");
}

}  // namespace

void read_iteration_inputs(RunState& run) {
  run.settings = IterationSettings{};
  IterationSettings& s = run.settings;
  const bool driven = is_driver_mode(run.run_mode);

  if (driven) {
    s.iterate_flag = read_single_flag("v_norvex.itr", s.iterate_flag);
    s.null_condition = read_single_flag("v_norvex.null", s.null_condition);
  }
  if (s.null_condition == 1) {
    std::fputs("\n***   RESULTS FOR THE FOLLOWING BOUNDARY CONDITION --- \n", run.report.get());
    std::fputs("\t En = 0 at side-1 of dielectric boundaries  \n\n", run.report.get());
  }
  if (driven) read_vol_settings(run);
  spread_volume_resistivities(run);
  if (s.vol_iterate == 1 && s.vol_pass == 2) apply_driver_volume_resistivities(run);
  if (driven) read_sur_settings(run);
  if (s.sur_iterate == 1 && s.sur_pass == 2) apply_driver_surface_resistivities(run);
  write_surface_listing(run);
  if (driven) read_charge_settings(run);
  if (run.console && driven && s.vol_pass == 1 && s.sur_pass == 1 && s.charge_pass == 0)
    std::fputs("\n.....\tferrin is calculating ...\n\n", stdout);
}
