#include "solver/plots/plot_equipotentials.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <cstdio>
#include <string>
#include <vector>

#include "solver/base/physical_constants.h"
#include "solver/evaluation/field_at_point.h"
#include "solver/evaluation/phasor_helpers.h"
#include "solver/plots/ask_yes_no.h"
#include "solver/base/console_words.h"
#include "solver/plots/console_answers.h"
#include "solver/plots/conductor_outlines.h"
#include "solver/plots/field_probe.h"
#include "solver/plots/find_equipotential_start.h"
#include "solver/plots/line_ending.h"
#include "solver/plots/plot_extent.h"
#include "solver/plots/search_window.h"
#include "solver/plots/trace_equipotential_line.h"
#include "solver/plots/write_equipotential_files.h"
#include "solver/base/progress.h"

namespace {


// Lines below this percentage may start from the low electrode (the user is
// asked); the others always start from the high one.
constexpr double ask_side_below_percent = 50.0;
// A start point must come within this fraction of the line's potential.
constexpr double start_tolerance_fraction = 0.001;
// Each traced point lies within this fraction of the conductor potential
// range of its line's potential.
constexpr double on_potential_fraction = 1e-6;
// The start search walks ten tracing steps at a time.
constexpr double coarse_steps = 10.0;
// Point limits of one line: lines from the low electrode tend to be the
// long ones that go round everything.
constexpr int point_limit_from_high = 2000;
constexpr int point_limit_from_low = 4000;
// An electrode within this of the lowest potential so far (V) becomes the
// low electrode (the last of equal ones wins).
constexpr double low_electrode_margin = 1e-5;

constexpr const char* step_factor_not_positive_text = "\n  Please type a factor above 0.\n";
// Most lines of one run: far more than a plot can tell apart (a count
// typed by mistake, 1000000000, would otherwise ask for lines without end).
constexpr int most_equipotential_lines = 100;
// The lines lie between the lowest and the highest conductor potential:
// 0 per cent is the one, 100 the other, and nothing lies beyond them.
constexpr const char* percent_out_of_range_text =
    "\n  Please type a per cent from 0 to 100: the lines lie between the lowest and the highest"
    " conductor potential.\n";
constexpr const char* no_potential_range_text =
    "\n\n** --  Every conductor stands at the same potential: there are no equipotential lines"
    " between them .....  \n\n";

struct LineRequests {
  std::vector<double> percent;  // per line, of the electrode potential range
  std::vector<int> live;       // per line: 1 search from the high electrode, 0 from the low one
};

struct Electrodes {
  double vmax = 0.0;  // V, instantaneous
  double vmin = 0.0;
  int high = 0;       // boundary index
  int low = 0;
  int count = 0;      // known-potential conductors
};

struct RangeState {
  bool r_typed = false;
  bool z_typed = false;
};

enum class Answered { yes, ended };

void print_text(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

// Dialogue step 2 and 3: the time angle and the lines. Lines whose answers
// are complete are kept when the input ends.
Answered ask_lines(const ProblemModel& model, double& theta, LineRequests& lines) {
  int count = 0;
  if (!ask_count("\n   ? How many equipotential lines  = ", 0, most_equipotential_lines, count)) return Answered::ended;
  theta = 0.5 * pi;
  if (model.field_type != FieldType::dc && model.frequency > time_angle_frequency_limit) {
    double degrees = 90.0;
    if (!ask_floats("   ? Time angle for equipotential plotting( in Degrees )  = ", std::span<double>(&degrees, 1)))
      return Answered::ended;
    theta = pi * double(degrees) / 180.0;
  }
  for (int i = 1; i <= count; ++i) {
    double percent = 0.0;
    const auto within_range = [](std::span<const double> answer) {
      return answer[0] >= 0.0 && answer[0] <= 100.0 ? std::string() : std::string(percent_out_of_range_text);
    };
    if (!ask_floats(format_prompt("   ? Per cent equipotential for line %2d  = ", i), std::span<double>(&percent, 1),
                    within_range))
      return Answered::ended;
    int live = 1;
    if (percent < ask_side_below_percent) {
      std::string answer;
      if (!ask_word(format_prompt("\t? Search start from live electrode for line %1d ( y/n ) = ", i), answer))
        return Answered::ended;
      live = answer_is_yes(answer) ? 1 : 0;
    }
    lines.percent.push_back(percent);
    lines.live.push_back(live);
  }
  return Answered::yes;
}

// One axis of dialogue step 4. After an invalid range an axis whose range
// was typed asks for the values again; one that was not asks the yes/no
// question again, so that the user can now set it.
Answered ask_axis_range(const char* question, const char* values_prompt, bool again, bool& typed, double& lo,
                        double& hi, double& window_lo, double& window_hi) {
  if (!again || !typed) {
    std::string answer;
    if (!ask_word(question, answer)) return Answered::ended;
    typed = typed || answer_is_yes(answer);
    if (!answer_is_yes(answer)) return Answered::yes;
  }
  std::array<double, 2> range{lo, hi};
  if (!ask_floats(values_prompt, range)) return Answered::ended;
  lo = window_lo = range[0];
  hi = window_hi = range[1];
  return Answered::yes;
}

Answered ask_search_range(bool again, RangeState& ranges, NodeBox& box, SearchWindow& window) {
  if (ask_axis_range("   ? Set search range in r-coordinate ( y/n ) =  ", "\tEnter rmin   rmax  =  ", again,
                     ranges.r_typed, box.rmin, box.rmax, window.x_lo, window.x_hi) == Answered::ended)
    return Answered::ended;
  return ask_axis_range("   ? Set search range in z-coordinate ( y/n ) =  ", "\tEnter zmin   zmax  =  ", again,
                        ranges.z_typed, box.zmin, box.zmax, window.y_lo, window.y_hi);
}

// The highest and the lowest known-potential conductor at time angle theta.
// Both start at 0 V on boundary 0, so with every conductor above zero the
// lines are placed between the ground plane's zero and the highest one.
Electrodes find_electrodes(const ProblemModel& model, double theta) {
  Electrodes e;
  for (int b = 0; b <= model.last_boundary; ++b) {
    if (model.boundary_type[b] != BoundaryKind::known_potential) continue;
    ++e.count;
    const double v = instantaneous_value(model.known_potential[b], theta);
    if (v > e.vmax) {
      e.vmax = v;
      e.high = b;
    }
    if (double(v) - double(e.vmin) < low_electrode_margin) {
      e.vmin = v;
      e.low = b;
    }
  }
  return e;
}

// Dialogue step 6. Any factor above 0 is taken, also one above the current
// factor that the prompt shows as the bound; 0 or less would stop the line
// from moving, so it is asked for again.
Answered ask_step_factor(double& step_factor) {
  double factor = step_factor;
  const auto positive = [](std::span<const double> answer) {
    return answer[0] > 0.0 ? std::string() : std::string(step_factor_not_positive_text);
  };
  if (!ask_floats(format_prompt("       ? Step Size Reduction factor(<%5.2f) =  ", double(step_factor)),
                  std::span<double>(&factor, 1), positive))
    return Answered::ended;
  step_factor = factor;
  return Answered::yes;
}

PlanePoint box_centre(const NodeBox& box) {
  return PlanePoint{static_cast<double>(0.5 * (double(box.rmin) + double(box.rmax))),
                    static_cast<double>(0.5 * (double(box.zmin) + double(box.zmax)))};
}

void write_tables(const std::vector<std::vector<PlanePoint>>& points, const std::vector<LineEnds>& ends) {
  write_equipotential_table(points);
  write_ending_file(equipotential_ending_file_name, ends);
}

void end_with_what_was_traced(const std::vector<std::vector<PlanePoint>>& points, const std::vector<LineEnds>& ends) {
  write_tables(points, ends);
  report_end_of_input(equipotential_table_file_name);
}

void report_ending(const LineEnds& end) {
  if (end.first.how == Ending::point_limit || end.last.how == Ending::point_limit)
    print_text("\n\n** --  No. of points per line exceeds the specified limit ..... \n\n");
  const char* verdict = cut_short(end) ? "Cut short" : "Done";
  if (end.first.how == Ending::closed)
    std::printf(" ..... %s: %s \n\n", verdict, ending_text(end.first).c_str());
  else
    std::printf(" ..... %s: one end %s, the other %s \n\n", verdict, ending_text(end.first).c_str(),
                ending_text(end.last).c_str());
  std::fflush(stdout);
}

}  // namespace

void plot_equipotentials(const Solution& solution, int threads) {
  LocateTable scratch = make_locate_table();
  // One point after the other: each evaluation's sum is shared out.
  const FieldProbe probe = [&solution, &scratch, threads](double r, double z) {
    return field_at_point(solution, r, z, scratch, threads);
  };
  plot_equipotentials(solution.model, solution.normal_angle, probe);
}

void plot_equipotentials(const ProblemModel& model, std::span<const double> normal_angle, const FieldProbe& probe) {
  double theta = 0.5 * pi;
  LineRequests lines;
  const Answered defined = ask_lines(model, theta, lines);
  write_equipotential_config(lines.percent);
  const std::size_t line_count = lines.percent.size();
  std::vector<std::vector<PlanePoint>> points(line_count);
  std::vector<LineEnds> ends(line_count);
  if (defined == Answered::ended) return end_with_what_was_traced(points, ends);

  NodeBox box = node_bounding_box(model, model.geometry == Geometry::axisymmetric);
  SearchWindow window = default_search_window(model);
  const std::vector<ConductorOutline> conductors = conductor_outlines(model);
  RangeState ranges;
  double step_factor = 1.0;
  // Centre of the closed-loop watch: the arc centre of the most recent line
  // that started on an arc.
  bool have_arc_centre = false;
  PlanePoint arc_centre;

  // A search range without a start is an unusable answer too.
  UnusableAnswers invalid_ranges;
  for (bool again = false;; again = true) {
    if (again && invalid_ranges.one_more()) return end_with_what_was_traced(points, ends);
    if (ask_search_range(again, ranges, box, window) == Answered::ended) return end_with_what_was_traced(points, ends);

    const Electrodes electrodes = find_electrodes(model, theta);
    const double range = electrodes.vmax - electrodes.vmin;
    if (!(range > 0.0)) {
      print_text(no_potential_range_text);
      return write_tables(points, ends);
    }
    const double base_step = tracer_base_step(box, model.geometry);
    // Every traced point is held well inside the 1e-4 of the range that a
    // line may be off its potential.
    const double on_potential = range * on_potential_fraction;
    std::vector<double> target(line_count), tolerance(line_count);
    for (std::size_t i = 0; i < line_count; ++i) {
      target[i] = electrodes.vmin + range * lines.percent[i] / 100.0;
      tolerance[i] = std::fabs(target[i]) * start_tolerance_fraction;
    }
    for (auto& line : points) line.clear();
    for (auto& end : ends) end = LineEnds{};

    bool retracing = false;
    bool invalid_range = false;
    for (std::size_t i = 0; i < line_count && !invalid_range;) {
      const double step = step_factor * base_step;
      std::printf(retracing ? "\n... Retracing equipotential line %1d ....   " : "\n... Tracing equipotential line %1d ....   ",
                  static_cast<int>(i + 1));
      std::fflush(stdout);
      points[i].clear();

      const bool from_low = lines.live[i] == 0 && electrodes.count > 1;
      const StartSearch search{from_low ? electrodes.low : electrodes.high, !from_low, target[i], tolerance[i], theta,
                               coarse_steps * step};
      // The field evaluations so far, on a terminal's error stream.
      Progress progress;
      start_progress(progress, "field evaluations", 0);
      const FieldProbe counted = [&progress, &probe](double r, double z) {
        advance_progress(progress);
        return probe(r, z);
      };
      const EquipotentialStart start = find_equipotential_start(counted, model, normal_angle, search, window);
      if (!start.found) {
        finish_progress(progress);
        print_text("\n\n*****\t Invalid search range specified\t*****\n");
        print_text("-----\t Please modify search range  -----\n\n");
        invalid_range = true;
        break;
      }

      switch (model.element_type[start.node]) {
        case ElementKind::straight: break;
        case ElementKind::arc:
          // The line is watched for closing round the arc's centre.
          have_arc_centre = true;
          arc_centre = PlanePoint{model.element_rc[start.node], model.element_zc[start.node]};
          break;
      }
      const PlanePoint centre =
          have_arc_centre ? arc_centre : box_centre(boundary_node_box(model, search.electrode));
      LineTrace trace;
      trace.start = start.point;
      trace.start_direction = start.direction;
      trace.step = step;
      trace.longest_step = std::max(step, longest_tracer_step(window));
      trace.point_limit = from_low ? point_limit_from_low : point_limit_from_high;
      trace.theta = theta;
      trace.target = target[i];
      trace.tolerance = on_potential;
      trace.axisymmetric = model.geometry == Geometry::axisymmetric;
      trace.watch_loop = model.geometry != Geometry::axisymmetric;
      trace.loop_centre = centre;
      trace.conductors = conductors;
      ends[i] = trace_equipotential_line(counted, trace, window, points[i]);
      finish_progress(progress);
      if (ends[i].last.how == Ending::not_closed) {
        print_text("** --  Step size needs to be reduced .....  \n\n");
        if (ask_step_factor(step_factor) == Answered::ended) return end_with_what_was_traced(points, ends);
        retracing = true;
        continue;
      }
      report_ending(ends[i]);
      ++i;
    }
    if (!invalid_range) return write_tables(points, ends);
  }
}
