#include "solver/plots/plot_field_line.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "solver/evaluation/field_at_point.h"
#include "solver/evaluation/phasor_helpers.h"
#include "solver/plots/console_answers.h"
#include "solver/plots/conductor_outlines.h"
#include "solver/plots/field_probe.h"
#include "solver/plots/line_ending.h"
#include "solver/plots/plot_extent.h"
#include "solver/plots/trace_field_line.h"
#include "solver/plots/write_field_line.h"
#include "solver/base/text_file.h"
#include "solver/base/progress.h"

namespace {

// The error allowed per step, as a fraction of the node box's larger side.
constexpr double position_tolerance_fraction = 1e-5;

void print_text(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

double larger_side(const NodeBox& box) { return std::max(box.rmax - box.rmin, box.zmax - box.zmin); }

void report_endings(const FieldLine& line) {
  if (line.end0.how == Ending::inside_conductor) {
    std::printf(" ..... The start point lies inside conductor %d: no field line runs through it \n\n",
                line.end0.boundary + 1);
  } else {
    const bool complete = !cut_short(line.end0) && !cut_short(line.end1);
    std::printf(" ..... %s: against the field it ends %s, along the field %s \n\n", complete ? "Done" : "Cut short",
                ending_text(line.end1).c_str(), ending_text(line.end0).c_str());
  }
  std::fflush(stdout);
}

}  // namespace

FieldLineTrace field_line_trace(const ProblemModel& model, std::span<const ConductorOutline> conductors) {
  const NodeBox box = node_bounding_box(model, model.geometry == Geometry::axisymmetric);
  FieldLineTrace trace;
  trace.step = tracer_base_step(box, model.geometry);
  trace.window = default_search_window(model);
  trace.longest_step = longest_tracer_step(trace.window);
  trace.tolerance = position_tolerance_fraction * std::max(larger_side(box), trace.step);
  trace.axisymmetric = model.geometry == Geometry::axisymmetric;
  trace.conductors = conductors;
  return trace;
}

void plot_field_line(const Solution& solution, int threads) {
  const ProblemModel& model = solution.model;
  const std::vector<ConductorOutline> conductors = conductor_outlines(model);
  const FieldLineTrace trace = field_line_trace(model, conductors);
  std::array<double, 2> start{};
  // The problem lies above the ground plane (and, axisymmetric, right of
  // the axis): a point beyond it has no field line of its own, and one
  // outside the window would end where it starts.
  const SearchWindow& w = trace.window;
  const bool axisymmetric = model.geometry == Geometry::axisymmetric;
  const auto where_a_line_starts = [&w, axisymmetric](std::span<const double> point) {
    if (point[1] < 0.0) return std::string("\n  Please type a point above the ground plane (z 0 or more).\n");
    if (axisymmetric && point[0] < 0.0) return std::string("\n  Please type a point right of the axis (r 0 or more).\n");
    if (!inside_window(w, point[0], point[1]))
      return format_prompt("\n  Please type a point inside the window of the lines, r %g to %g, z %g to %g.\n",
                           w.x_lo, w.x_hi, w.y_lo, w.y_hi);
    return std::string();
  };
  const bool answered =
      ask_floats("\n  Enter starting point co-ordinates ( rst  zst )  =   ", start, where_a_line_starts);
  if (!answered) {
    // Nothing traced: empty files, so that no earlier line is taken for this one.
    TextFile file = open_for_writing(field_line_file_name);
    close_checked(file);
    const LineEnds untraced[] = {LineEnds{}};
    write_ending_file(field_line_ending_file_name, untraced);
    report_end_of_input(field_line_file_name);
    return;
  }

  print_text("\n... Tracing field line  ....   ");
  LocateTable scratch = make_locate_table();
  // One point after the other: each evaluation's sum is shared out; the
  // evaluations are counted on a terminal's error stream.
  Progress progress;
  start_progress(progress, "field evaluations", 0);
  const FieldProbe probe = [&solution, &scratch, &progress, threads](double r, double z) {
    advance_progress(progress);
    return field_at_point(solution, r, z, scratch, threads);
  };
  const FieldLine line = trace_field_line(probe, PlanePoint{start[0], start[1]}, trace);
  finish_progress(progress);
  write_field_line(line);
  const LineEnds ends[] = {LineEnds{line.end1, line.end0}};
  write_ending_file(field_line_ending_file_name, ends);
  report_endings(line);
}
