/*
 * Puts the node potentials and fields of a run into the results file and the report, then names
 * the highest stresses. One pass over boundaries and nodes feeds "norvex.rsl", the listing and,
 * for interface nodes, "norvex.en"; the summaries then read the same node arrays again. The run
 * must arrive with its node arrays filled and max_stress_node set, since that node heads the
 * results file and is the one the closing summary describes. The phase angle of that node's peak
 * is left in run.max_stress_phase.
 */
#include "solver/run/report_collocation_results.h"

#include <algorithm>
#include <cassert>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "solver/evaluation/phasor_helpers.h"
#include "solver/evaluation/evaluate_collocation_nodes.h"
#include "solver/run/check_finite_results.h"
#include "solver/base/bounded_word.h"
#include "solver/base/physical_constants.h"
#include "solver/base/run_error.h"
#include "solver/base/text_file.h"

namespace {

// Results file of the node values; stored-results runs read it back.
constexpr const char* results_file_name = "norvex.rsl";
// Normal field of the charge-range nodes for the iteration driver.
constexpr const char* normal_field_file_name = "norvex.en";
// The highest-stress search starts below any magnitude a node can have.
constexpr double stress_search_start = -10.0;

// The nine per-node result arrays in the order of a node's record in
// "norvex.rsl".
std::array<std::vector<Complex>*, 9> node_records(RunState& run) {
  // This order is the file format: potential, then Er, Ez, En, Et of side 1, then the same four of
  // side 2. A change here must be matched wherever the file is read back. The pointers refer into
  // run, so they hold only as long as run does.
  return {&run.node_potential, &run.node_er1, &run.node_ez1, &run.node_en1, &run.node_et1,
          &run.node_er2,       &run.node_ez2, &run.node_en2, &run.node_et2};
}


// Real part of node_en1 once per charge range holding node n: the iteration
// driver accumulates surface charge from it, in d.c. and a.c. fields alike.
void write_normal_field(const IterationSettings& s, std::FILE* en, int n, Complex en1) {
  // last_charge_range is an index, hence the + 1. The shorter of the two bound lists caps the
  // count, so k stays inside both: an index of 2 with lists of 3 and 2 entries gives 2 ranges.
  const int ranges = std::min(s.last_charge_range + 1,
                               int(std::min(s.charge_range_first.size(), s.charge_range_last.size())));
  // Both bounds are inclusive, so ranges 5 to 8 and 8 to 12 give two lines for node 8, in range
  // order; a node in no range writes nothing.
  for (int k = 0; k < ranges; ++k)
    if (s.charge_range_first[k] <= n && s.charge_range_last[k] >= n)
      std::fprintf(en, "%.17g\n", double(complex_real(en1)));  // read back by the driver at full precision
}

// Lists side 1 only; a second face of a conductor enters later, through the larger-face rule in
// report_highest_stresses. For d.c. the real parts are printed, so signs survive.
void list_conductor_node(const RunState& run, std::FILE* out, int n) {
  if (run.model.field_type == FieldType::dc) {
    std::fprintf(out, "Node = %4d   Potential = %10.6f   Er  =  %10.6f\n", n,
                 double(run.node_potential[n].re), double(run.node_er1[n].re));
    std::fprintf(out, "  Ez  =  %10.6f  Normal Str. = %10.6f  Tangt. Str. = %10.6f\n",
                 double(run.node_ez1[n].re), double(run.node_en1[n].re), double(run.node_et1[n].re));
  } else {
    std::fputs(" -- Node  \t\t Potential    \t\t  Er  \n", out);
    std::fprintf(out, "%6d\t", n);
    std::fputs("\t", out);
    complex_fprint(out, run.node_potential[n], 0);
    complex_fprint(out, run.node_er1[n], 1);
    std::fputs("     Ez  \t\t\t  Normal Str. \t\t  Tangt. Str. \n", out);
    complex_fprint(out, run.node_ez1[n], 0);
    complex_fprint(out, run.node_en1[n], 0);
    complex_fprint(out, run.node_et1[n], 1);
  }
  std::fputs("\n", out);
}

// Lists both sides of an interface node. A null en means that no normal-field file is wanted;
// otherwise both field types pass the side 1 normal field to write_normal_field.
void list_dielectric_node(const RunState& run, std::FILE* out, std::FILE* en, int n) {
  if (run.model.field_type == FieldType::dc) {
    std::fprintf(out, "Node = %4d  Pot = %10.6f  Er(1)  =  %10.6f  Ez(1)  = %10.6f\n", n,
                 double(run.node_potential[n].re), double(run.node_er1[n].re), double(run.node_ez1[n].re));
    std::fprintf(out, " Er(2) = %10.6f  Ez(2) = %10.6f \n", double(run.node_er2[n].re), double(run.node_ez2[n].re));
    std::fprintf(out, " En(1) = %10.6f  Et(1) = %10.6f \n", double(run.node_en1[n].re), double(run.node_et1[n].re));
    std::fprintf(out, " En(2) = %10.6f  Et(2) = %10.6f \n", double(run.node_en2[n].re), double(run.node_et2[n].re));
    if (en) write_normal_field(run.settings, en, n, run.node_en1[n]);
  } else {
    std::fputs(" -- Node  \t\t Potential   \n", out);
    std::fprintf(out, "%6d\t", n);
    std::fputs("\t", out);
    complex_fprint(out, run.node_potential[n], 1);
    std::fputs("    Er(1)  \t\t      Ez(1)  \n", out);
    complex_fprint(out, run.node_er1[n], 0);
    complex_fprint(out, run.node_ez1[n], 1);
    std::fputs("    Er(2)  \t\t      Ez(2)  \n", out);
    complex_fprint(out, run.node_er2[n], 0);
    complex_fprint(out, run.node_ez2[n], 1);
    std::fputs("    En(1)  \t\t      Et(1)  \n", out);
    complex_fprint(out, run.node_en1[n], 0);
    complex_fprint(out, run.node_et1[n], 1);
    if (en) write_normal_field(run.settings, en, n, run.node_en1[n]);
    std::fputs("    En(2)  \t\t      Et(2)  \n", out);
    complex_fprint(out, run.node_en2[n], 0);
    complex_fprint(out, run.node_et2[n], 1);
  }
  std::fputs("\n", out);
}

// Writes "norvex.rsl" (and "norvex.en") and the node listing of every boundary.
void write_results_and_listing(RunState& run, TextFile& rsl, TextFile& en) {
  const ProblemModel& m = run.model;
  std::FILE* out = run.report.get();
  std::fputs("!!\t Potential and stresses at collocation points\t!!\n\n", out);
  // The node number comes before all records, so a reader has to take it off first.
  std::fprintf(rsl.get(), "%d\n", run.max_stress_node);
  const auto records = node_records(run);
  for (int b = 0; b <= m.last_boundary; ++b) {
    const BoundaryKind type = m.boundary_type[b];
    std::fprintf(out, "\nOn Boundary %3d  ---   %s\n\n", b + 1, boundary_kind_name(type));
    for (int n = boundary_first_node(m, b); n <= boundary_last_node(m, b); ++n) {
      // Conductor nodes get all nine values too, which keeps every record the same length: 3 nodes
      // give 27 values after the heading number.
      for (const std::vector<Complex>* values : records) complex_fprint_line(rsl.get(), (*values)[n]);
      if (type == BoundaryKind::interface)
        list_dielectric_node(run, out, en.get(), n);
      else
        list_conductor_node(run, out, n);
    }
  }
}

// A running maximum and the node it came from. The start value lies below zero, so a boundary
// whose stresses are all zero still names its first node. Offers of 3, 5 and 5 from nodes 7, 8 and
// 9 leave 5 at node 8.
struct Highest {
  double value = stress_search_start;
  int node = 0;
  // The first node wins a tie.
  void offer(double v, int n) {
    if (v > value) {
      value = v;
      node = n;
    }
  }
};

void report_highest_stresses(const RunState& run) {
  const ProblemModel& m = run.model;
  std::FILE* out = run.report.get();
  std::fputs("\n\n---  Highest stresses on the boundaries :\n\n", out);
  for (int b = 0; b <= m.last_boundary; ++b) {
    const bool dielectric = m.boundary_type[b] == BoundaryKind::interface;
    // Declared inside the loop so that each boundary starts its search afresh. Every quantity has
    // its own tracker because the highest resultant, normal and tangential stresses may lie at
    // different nodes.
    Highest conductor, resultant1, resultant2, normal1, normal2, tangential1, tangential2;
    for (int n = boundary_first_node(m, b); n <= boundary_last_node(m, b); ++n) {
      const double peak1 = field_peak(run.node_er1[n], run.node_ez1[n]);
      // A sheet's second face is zero elsewhere: the larger face is the conductor's stress.
      if (!dielectric) conductor.offer(std::max(peak1, field_peak(run.node_er2[n], run.node_ez2[n])), n);
      // Offered on conductors as well, but only the interface branch below prints these six.
      resultant1.offer(peak1, n);
      resultant2.offer(field_peak(run.node_er2[n], run.node_ez2[n]), n);
      normal1.offer(complex_abs(run.node_en1[n]), n);
      normal2.offer(complex_abs(run.node_en2[n]), n);
      tangential1.offer(complex_abs(run.node_et1[n]), n);
      tangential2.offer(complex_abs(run.node_et2[n]), n);
    }
    if (!dielectric) {
      std::fprintf(out, "On Boundary %1d\t --- \t Conductor Boundary ::\n\n", b + 1);
      std::fputs("Highest Resultant Stress ", out);
      std::fprintf(out, "( = Highest Normal Stress ) =  %f at node %4d.\n", double(conductor.value), conductor.node);
    } else {
      std::fprintf(out, "On Boundary %1d\t --- \t Dielectric Boundary ::\n\n", b + 1);
      std::fprintf(out, "\t....  Side  1  \tHighest Resultant  Stress =  %f  at  node  %3d.\n",
                   double(resultant1.value), resultant1.node);
      std::fprintf(out, "\t               \tHighest Normal     Stress =  %f  at  node  %3d.\n",
                   double(normal1.value), normal1.node);
      std::fprintf(out, "\t               \tHighest Tangential Stress =  %f  at  node  %3d.\n",
                   double(tangential1.value), tangential1.node);
      std::fprintf(out, "\n\t....  Side  2  \tHighest Resultant  Stress =  %f  at  node  %3d.\n",
                   double(resultant2.value), resultant2.node);
      std::fprintf(out, "\t               \tHighest Normal     Stress =  %f  at  node  %3d.\n",
                   double(normal2.value), normal2.node);
      std::fprintf(out, "\t               \tHighest Tangential Stress =  %f  at  node  %3d.\n",
                   double(tangential2.value), tangential2.node);
    }
    std::fputs("\n", out);
  }
}

// The maximum stress of the system at max_stress_node, on the side where it
// is higher, and for a.c. fields the time instant of its peak.
void report_maximum_stress(RunState& run) {
  const ProblemModel& m = run.model;
  std::FILE* out = run.report.get();
  // The node is taken as given, not searched for again here.
  const int node = run.max_stress_node;
  Complex er = run.node_er1[node];
  Complex ez = run.node_ez1[node];
  // Both components change sides together, so the resultant and the angle below belong to one
  // face. Equal peaks keep side 1.
  if (field_peak(run.node_er2[node], run.node_ez2[node]) > field_peak(er, ez)) {
    er = run.node_er2[node];
    ez = run.node_ez2[node];
  }
  const double resultant = field_peak(er, ez);
  // Stored for every field type, even when no time instant is printed below.
  run.max_stress_phase = peak_time_angle(er, ez);
  std::fputs("\n**  Maximum stress in the system occurs at :\n\n", out);
  std::fprintf(out, "Node = %4d\t r = %f  \t  z = %f\t\n", node, double(m.node_r[node]), double(m.node_z[node]));
  if (m.field_type == FieldType::dc) {
    std::fputs("Er =  ", out);
    // Magnitudes here, unlike the node listing: an Er of -3 is listed there as -3.000000 and shown
    // here as 3.000000.
    std::fprintf(out, "%f   ", double(complex_abs(er)));
    std::fputs("Ez =  ", out);
    std::fprintf(out, "%f   \n", double(complex_abs(ez)));
    std::fputs("Resultant Stress = ", out);
    std::fprintf(out, "%f   !!! \n", double(resultant));
  } else {
    std::fputs("Er =  ", out);
    complex_fprint(out, er, 0);
    std::fputs("Ez =  ", out);
    complex_fprint(out, ez, 1);
    std::fputs("Resultant Stress = ", out);
    std::fprintf(out, "%f   !!! \n", double(resultant));
    if (m.frequency > time_angle_frequency_limit) {
      // The angle is held in radians; pi / 2 prints as 90 degrees.
      std::fprintf(out, "Maximum stress occurs at time instant %f degrees !\n",
                   double(run.max_stress_phase) * 180.0 / pi);
    }
  }
}

}  // namespace

void report_collocation_results(RunState& run) {
  // The node results are the solving run's evaluation or the stored ones.
  assert(run.node_results_evaluated || run.model.use_stored_results == 1);
  // Before "norvex.rsl" is opened: a refused run keeps the earlier file.
  check_finite_node_results(run);
  TextFile rsl = open_for_writing(file_in(run.directory, results_file_name));
  // Stays empty unless charge_iterate is 1; its null handle is what makes list_dielectric_node
  // skip the normal field.
  TextFile en;
  if (run.settings.charge_iterate == 1) en = open_for_writing(file_in(run.directory, normal_field_file_name));

  write_results_and_listing(run, rsl, en);
  close_checked(rsl);
  close_checked(en);

  report_highest_stresses(run);
  report_maximum_stress(run);
  // The report is flushed and not closed, so it stays open in run after this stage.
  flush_checked(run.report);
}
