/*
 * Lists the charge density of every node, then integrates the densities into one charge per
 * boundary. A solving run also saves the densities for later stored-results runs. The densities
 * are checked before the file is opened, and the file is closed before the boundary charges are
 * summed.
 */
#include "solver/run/report_charges.h"

#include <cstdio>
#include <string>

#include "solver/run/check_finite_results.h"
#include "solver/run/element_charge.h"
#include "solver/base/read_numbers.h"
#include "solver/base/text_file.h"

namespace {

constexpr const char* charge_file_name = "norvex.q";
// EPS0 (8.852e-12 F/m) times 1e12: turns a charge over eps0 into picocoulomb.
constexpr double picocoulomb_per_unit = 8.852;

// With an empty charge_file, as on stored results, the densities are only listed.
void list_densities(RunState& run, TextFile& charge_file) {
  const ProblemModel& m = run.model;
  std::FILE* out = run.report.get();
  std::fputs("\n\n##\t Charge Densities at the collocation points\t##\n\n", out);
  for (int n = 0; n <= m.last_node; ++n) {
    if (charge_file) complex_fprint_line(charge_file.get(), run.charge_density[n]);
    std::fprintf(out, "Node =  %4d\t  Sigma =   ", n);
    if (m.field_type == FieldType::dc)
      std::fprintf(out, "%f    ", double(run.charge_density[n].re));
    else
      complex_fprint(out, run.charge_density[n], 0);
    // Two nodes share a line: 0 and 1, then 2 and 3.
    if ((n + 1) % 2 == 0) std::fputs("\n", out);
  }
  std::fputs("\n\n\n", out);
}

void list_boundary_charges(RunState& run) {
  const ProblemModel& m = run.model;
  std::FILE* out = run.report.get();
  std::fputs("##\t Integrated Charge on each Boundary \t##\n", out);
  std::fputs("\t Note :  Unit of charge is  pC.\n\n", out);
  for (int b = 0; b <= m.last_boundary; ++b) {
    std::fprintf(out, "\n---\t Charge on Boundary %3d\t=\t", b + 1);
    Complex q{};
    for (int e = boundary_first_node(m, b); e <= boundary_last_element(m, b); ++e)
      q = complex_add(q, element_charge(m, run.charge_density, run.tables, e));
    q = complex_scale(q, picocoulomb_per_unit);
    // A charge that is not finite throws here, when the density file is already written and
    // closed.
    check_finite_boundary_charge(b, q);
    complex_fprint(out, q, 0);
  }
  std::fputs("\n\n\n\n", out);
}

}  // namespace

void report_charges(RunState& run) {
  const bool stored = run.model.use_stored_results == 1;
  TextFile charge_file;
  check_finite_densities(run.model, run.charge_density);
  // On stored results the file stays unopened, since the densities came from it.
  if (!stored) charge_file = open_for_writing(file_in(run.directory, charge_file_name));
  list_densities(run, charge_file);
  close_checked(charge_file);
  list_boundary_charges(run);
  run.system_matrix = {};
}
