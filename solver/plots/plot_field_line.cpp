#include "solver/plots/plot_field_line.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "solver/evaluation/field_at_point.h"
#include "solver/evaluation/phasor_helpers.h"
#include "solver/plots/console_answers.h"
#include "solver/plots/field_probe.h"
#include "solver/plots/plot_extent.h"
#include "solver/plots/trace_field_line.h"
#include "solver/plots/write_field_line.h"
#include "solver/run/text_file.h"
#include "solver/run/progress.h"

namespace {

const double pi = 4.0 * std::atan(1.0);
// A known-potential conductor below this (V) is the grounded electrode.
constexpr double ground_potential_max = 1e-4;

void print_text(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

// The last grounded and the last live known-potential conductor.
FieldLineEnds find_line_ends(const ProblemModel& model) {
  FieldLineEnds ends;
  int ground = -1, live = -1;
  for (int b = 0; b <= model.last_boundary; ++b) {
    if (model.boundary_type[b] != 1) continue;
    const double magnitude = complex_abs(model.known_potential[b]);
    if (magnitude > 0.0) live = b;
    if (magnitude < ground_potential_max) ground = b;
  }
  if (ground >= 0) {
    ends.has_ground = true;
    ends.ground_potential = instantaneous_value(model.known_potential[ground], 0.5 * pi);
  }
  if (live >= 0) {
    ends.has_live = true;
    ends.live_potential = std::fabs(instantaneous_value(model.known_potential[live], 0.5 * pi));
  }
  return ends;
}

}  // namespace

void plot_field_line(RunState& run) {
  const ProblemModel& model = run.model;
  std::array<double, 2> start{};
  if (!ask_floats("\n  Enter starting point co-ordinates ( rst  zst )  =   ", start)) {
    // Nothing traced: an empty file, so that no earlier line is taken for this one.
    TextFile file = open_for_writing(field_line_file_name);
    close_checked(file);
    report_end_of_input(field_line_file_name);
    return;
  }

  const FieldLineEnds ends = find_line_ends(model);
  if (!ends.has_ground)
    print_text("\n** --  No electrode at zero potential: towards ground the line ends at the ground plane,"
               " in a conductor or at the point limit\n");
  if (!ends.has_live)
    print_text("\n** --  No electrode at non-zero potential: towards the live end the line ends in a conductor"
               " or at the point limit\n");

  const double step = tracer_base_step(node_bounding_box(model, model.geometry == 1), model.geometry);
  print_text("\n... Tracing field line  ....   ");
  LocateTable scratch = make_locate_table();
  // One point after the other: each evaluation's sum is shared out; the
  // evaluations are counted on a terminal's error stream.
  Progress progress;
  start_progress(progress, "field evaluations", 0);
  const FieldProbe probe = [&run, &scratch, &progress](double r, double z) {
    advance_progress(progress);
    return field_at_point(run, r, z, scratch, run.thread_count);
  };
  const FieldLine line = trace_field_line(probe, PlanePoint{start[0], start[1]}, step, ends);
  finish_progress(progress);
  write_field_line(line);
  print_text(" ..... Done \n\n");
}
