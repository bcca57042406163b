// Times the line tracers of the post-processing options on the sphere above
// the ground plane discretised into about 1000 nodes: one equipotential line
// (start search and tracing, from the axis below the sphere round to the
// axis above it) and one field line (both halves), with the options' own
// windows and steps.
//
//   tracer_benchmark [ELEMENTS]     (default 999, i.e. 1000 nodes)
//
// The problem is solved in a scratch directory by the stages of a solving
// run (charges and node results), and the tracers run on the result, as in
// "ferrinl 3" and "ferrinl 6". The point counts are printed as a check that
// every run traced the same lines.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "solver/evaluation/field_at_point.h"
#include "solver/plots/conductor_outlines.h"
#include "solver/plots/field_probe.h"
#include "solver/plots/find_equipotential_start.h"
#include "solver/plots/plot_extent.h"
#include "solver/plots/plot_field_line.h"
#include "solver/plots/trace_equipotential_line.h"
#include "solver/plots/trace_field_line.h"
#include "solver/base/run_error.h"
#include "solver/run/run_sequence.h"
#include "solver/run/run_state.h"
#include "tests/support/small_problems.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const double pi = 4.0 * std::atan(1.0);

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The stages of a solving run up to the node results.
void solve(RunState& run) {
  run.run_mode = -1.0;
  load_problem(run);
  compute_results(run);
  close_checked(run.report);
}

}  // namespace

int main(int argc, char** argv) {
  const int elements = argc > 1 ? std::atoi(argv[1]) : 999;
  if (elements < 2) {
    std::fprintf(stderr, "tracer_benchmark: the element count must be at least 2\n");
    return 1;
  }
  const fs::path dir = fs::temp_directory_path() / ("ferrin_tracer_benchmark_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path previous = fs::current_path();
  fs::current_path(dir);
  int status = 0;
  try {
    std::ofstream(dir / "norvex.in") << small_problems::sphere_above_plane(elements);
    RunState run;
    solve(run);
    LocateTable scratch = make_locate_table();
    int evaluations = 0;
    const FieldProbe probe = [&](double r, double z) {
      ++evaluations;
      return field_at_point(run, r, z, scratch);
    };
    const ProblemModel& model = run.model;
    const NodeBox box = node_bounding_box(model, true);
    const double step = tracer_base_step(box, model.geometry);
    const SearchWindow window = default_search_window(model);
    const std::vector<ConductorOutline> conductors = conductor_outlines(model);

    // Equipotential line at 50 per cent, from the sphere, as "ferrinl 3"
    // traces it (default window, every point within 1e-6 of 100 V).
    Clock::time_point start_time = Clock::now();
    const StartSearch search{0, true, 50.0, 0.05, 0.5 * pi, 10.0 * step};
    const EquipotentialStart start = find_equipotential_start(probe, model, run.normal_angle, search, window);
    if (!start.found) throw RunError("no start point for the equipotential line");
    LineTrace trace;
    trace.start = start.point;
    trace.start_direction = start.direction;
    trace.step = step;
    trace.longest_step = longest_tracer_step(window);
    trace.point_limit = 2000;
    trace.theta = 0.5 * pi;
    trace.target = 50.0;
    trace.tolerance = 1e-4;
    trace.axisymmetric = true;
    trace.conductors = conductors;
    std::vector<PlanePoint> points;
    const LineEnds equipotential_ends = trace_equipotential_line(probe, trace, window, points);
    const double equipotential_seconds = seconds_since(start_time);
    const int equipotential_evaluations = evaluations;

    // Field line through (1.1, 2.0), from the sphere to the ground plane, as "ferrinl 6".
    evaluations = 0;
    start_time = Clock::now();
    const FieldLine line = trace_field_line(probe, PlanePoint{1.1, 2.0}, field_line_trace(model, conductors));
    const double field_line_seconds = seconds_since(start_time);

    std::printf("nodes %d\n", model.last_node + 1);
    std::printf("equipotential line (%s): %zu points, %d evaluations, %.3f s (%.1f us per evaluation)\n",
                ends_word(equipotential_ends).c_str(), points.size(), equipotential_evaluations, equipotential_seconds,
                1e6 * equipotential_seconds / equipotential_evaluations);
    std::printf("field line (%s): %zu points, %d evaluations, %.3f s (%.1f us per evaluation)\n",
                ends_word(LineEnds{line.end1, line.end0}).c_str(), line.points.size(), evaluations, field_line_seconds,
                1e6 * field_line_seconds / evaluations);
  } catch (const RunError& e) {
    std::fprintf(stderr, "tracer_benchmark: %s", e.what());
    status = 1;
  }
  fs::current_path(previous);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return status;
}
