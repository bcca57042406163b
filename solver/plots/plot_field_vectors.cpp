#include "solver/plots/plot_field_vectors.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "solver/base/physical_constants.h"
#include "solver/base/worker_threads.h"
#include "solver/plots/console_answers.h"
#include "solver/plots/plot_extent.h"
#include "solver/problem/geometric_measures.h"
#include "solver/base/text_file.h"

namespace {

constexpr const char* output_file_name = "norvex.vec";
// A d.c. field is drawn once, at the instant that shows the real values.
constexpr double default_time_angle_degrees = 90.0;
// Most time instants of one run: one a degree round the whole cycle.
constexpr int most_time_instants = 360;
// Half-angle between the shaft and each head stroke.
constexpr double head_half_angle_degrees = 20.0;
// Spans below this are taken as no extent in that direction.
constexpr double extent_tolerance = 1e-5;
// An arrow costs a few operations: fewer than this are drawn on one thread.
[[maybe_unused]] constexpr int parallel_arrows = 2000;

double radians(double degrees) { return pi * degrees / 180.0; }

struct Dialogue {
  double enlargement = 1.0;
  int node_step = 1;
  std::vector<double> time_angles;  // rad
  bool input_ended = false;
};

// Every node-step-th node gets an arrow: 1 + (interval - 1) truncated. An
// interval below 1 would step by 0 or backwards and is taken as 1; a step
// beyond the node count draws only each boundary's first node.
int node_step_from_interval(double interval, int node_count) {
  const double step = 1.0 + std::trunc(double(interval) - 1.0);
  if (!(step >= 1.0)) {
    std::fputs("\n** --  The interval of points must be at least 1: every point is plotted .....  \n", stdout);
    return 1;
  }
  return step > double(node_count) ? std::max(node_count, 1) : static_cast<int>(step);
}

void ask_vector_settings(const Solution& solution, Dialogue& d) {
  std::array<double, 1> value{};
  if (!ask_floats("\n  ?  Vector size enlargement factor ( >= 1 )  =  ", value)) {
    d.input_ended = true;
    return;
  }
  d.enlargement = value[0];
  if (!ask_floats("  ?  Interval of points to be plotted ( >= 1 ) =  ", value)) {
    d.input_ended = true;
    return;
  }
  d.node_step = node_step_from_interval(value[0], solution.model.last_node + 1);

  const ProblemModel& m = solution.model;
  if (!(m.field_type != FieldType::dc && double(m.frequency) > time_angle_frequency_limit)) {
    d.time_angles.push_back(static_cast<double>(radians(default_time_angle_degrees)));
    return;
  }
  int count = 0;
  if (!ask_count("  ?  Vectors to be plotted at how many time instants =  ", 1, most_time_instants, count)) {
    d.input_ended = true;
    return;
  }
  for (int i = 1; i <= count; ++i) {
    if (!ask_floats(format_prompt("    ? Time instant ( in Degrees ) for plot %2d = ", i), value)) {
      d.input_ended = true;
      return;
    }
    d.time_angles.push_back(static_cast<double>(radians(value[0])));
  }
}

struct BoundaryArrows {
  std::vector<ArrowPolyline> side1, side2;
};

// Number of arrows of boundary b: nodes first, first + step, ... up to last.
int arrow_count(const ProblemModel& m, int b, int step) {
  const int first = boundary_first_node(m, b);
  const int last = boundary_last_node(m, b);
  return last < first ? 0 : (last - first) / step + 1;
}

void write_pair(std::FILE* out, PlanePoint p) { std::fprintf(out, "%f  %f  ", double(p.x), double(p.y)); }

// Blocks of seven lines, one per arrow index, up to one block beyond the
// most arrows of any boundary. A boundary without arrow i repeats the point
// it wrote last, so its column stays at the end of its last arrow.
void write_arrows(std::FILE* out, const ProblemModel& m, const std::vector<std::vector<BoundaryArrows>>& arrows,
                  int most_arrows) {
  const std::size_t boundaries = static_cast<std::size_t>(m.last_boundary + 1);
  // Last point written per instant, boundary and side.
  std::vector<std::array<PlanePoint, 2>> last(arrows.size() * boundaries);
  for (int i = 0; i <= most_arrows; ++i) {
    for (std::size_t j = 0; j < 7; ++j) {
      for (std::size_t t = 0; t < arrows.size(); ++t) {
        for (std::size_t b = 0; b < boundaries; ++b) {
          const BoundaryArrows& a = arrows[t][b];
          std::array<PlanePoint, 2>& l = last[t * boundaries + b];
          const bool interface = m.boundary_type[b] == BoundaryKind::interface;
          if (static_cast<std::size_t>(i) < a.side1.size()) {
            l[0] = a.side1[static_cast<std::size_t>(i)][j];
            if (interface) l[1] = a.side2[static_cast<std::size_t>(i)][j];
          }
          write_pair(out, l[0]);
          if (interface) write_pair(out, l[1]);
        }
      }
      std::fputc('\n', out);
    }
    std::fputc('\n', out);
  }
}

}  // namespace

ArrowScale arrow_scale(const Solution& solution, double enlargement) {
  const ProblemModel& m = solution.model;
  const NodeBox box = node_bounding_box(m, false);
  const double rmin = box.rmin, rmax = box.rmax, zmin = box.zmin, zmax = box.zmax;
  double span = 1e6;
  if (std::fabs(zmax - zmin) > extent_tolerance) span = zmax - zmin;
  if (rmax - rmin < span && std::fabs(rmax - rmin) > extent_tolerance) span = rmax - rmin;
  // Planar arrangements (any geometry code but the axisymmetric 1) spread
  // out in both directions: half the arrow size.
  double unit = span / 10.0;
  if (m.geometry != Geometry::axisymmetric) unit /= 2.0;
  ArrowScale scale;
  scale.vector_unit = static_cast<double>(unit * enlargement);
  const auto highest_side = [&](int node) {
    const std::size_t q = static_cast<std::size_t>(node);
    return std::max(field_peak(solution.node_er1[q], solution.node_ez1[q]), field_peak(solution.node_er2[q], solution.node_ez2[q]));
  };
  if (solution.max_stress_node >= 0 && solution.max_stress_node <= m.last_node) {
    scale.reference_stress = highest_side(solution.max_stress_node);
  } else {
    // No valid node of maximum stress: the highest stress of any node.
    for (int n = 0; n <= m.last_node; ++n) scale.reference_stress = std::max(scale.reference_stress, highest_side(n));
  }
  return scale;
}

ArrowPolyline field_arrow(const Solution& solution, int node, int side, double theta, const ArrowScale& scale) {
  assert(node >= 0 && node <= solution.model.last_node && std::size_t(node) < solution.node_er1.size());
  const std::size_t n = static_cast<std::size_t>(node);
  const bool side2 = side == 2;
  const Complex er_phasor = side2 ? solution.node_er2[n] : solution.node_er1[n];
  const Complex ez_phasor = side2 ? solution.node_ez2[n] : solution.node_ez1[n];
  const Complex en_phasor = side2 ? solution.node_en2[n] : solution.node_en1[n];
  const double er = instantaneous_value(er_phasor, theta);
  const double ez = instantaneous_value(ez_phasor, theta);
  const double en = instantaneous_value(en_phasor, theta);
  const double strength = static_cast<double>(std::sqrt(double(er) * er + double(ez) * ez));
  const bool scaled = scale.reference_stress > 0.0 && std::isfinite(scale.reference_stress);
  const double length =
      scaled ? static_cast<double>(double(strength) * scale.vector_unit / scale.reference_stress) : 0.0;
  const double head = length / 2.0;

  const double phi = direction_angle(er, ez, 0.0, 0.0);
  double d = phi;
  if (en < 0.0) d -= pi;
  if (side2) d -= pi;
  const PlanePoint node_point{solution.model.node_r[n], solution.model.node_z[n]};
  const PlanePoint t = offset_point(node_point.x, node_point.y, length, d);
  // The arrow lies on the side of the boundary where the field is, judged by
  // the sign of the instantaneous normal stress, and points along the field.
  const bool ends_at_node = side2 ? en > 0.0 : en < 0.0;
  const PlanePoint a = ends_at_node ? t : node_point;
  const PlanePoint w = ends_at_node ? node_point : t;
  const double spread = radians(head_half_angle_degrees);
  const PlanePoint h1 = offset_point(w.x, w.y, head, phi - pi + spread);
  const PlanePoint h2 = offset_point(w.x, w.y, head, phi - pi - spread);
  return ArrowPolyline{a, w, h1, w, h2, w, a};
}

void plot_field_vectors(const Solution& solution, [[maybe_unused]] int threads) {
  Dialogue dialogue;
  ask_vector_settings(solution, dialogue);
  const ProblemModel& m = solution.model;
  TextFile out = open_for_writing(output_file_name);
  if (!dialogue.time_angles.empty()) {
    const ArrowScale scale = arrow_scale(solution, dialogue.enlargement);
    if (!(scale.reference_stress > 0.0 && std::isfinite(scale.reference_stress)))
      std::fputs("\n** --  No field at the node of maximum stress: the arrows have no length .....  \n", stdout);

    const std::size_t boundaries = static_cast<std::size_t>(m.last_boundary + 1);
    std::vector<std::vector<BoundaryArrows>> arrows(dialogue.time_angles.size(),
                                                    std::vector<BoundaryArrows>(boundaries));
    int most_arrows = 0;
    for (std::size_t t = 0; t < dialogue.time_angles.size(); ++t)
      for (std::size_t b = 0; b < boundaries; ++b) {
        const int count = arrow_count(m, static_cast<int>(b), dialogue.node_step);
        most_arrows = std::max(most_arrows, count);
        const int first = boundary_first_node(m, static_cast<int>(b));
        const bool interface = m.boundary_type[b] == BoundaryKind::interface;
        BoundaryArrows& a = arrows[t][b];
        a.side1.resize(static_cast<std::size_t>(count));
        if (interface) a.side2.resize(static_cast<std::size_t>(count));
        // Every arrow on its own: the order does not matter.
#pragma omp parallel for schedule(static) num_threads(worker_threads(threads)) if (count >= parallel_arrows)
        for (int i = 0; i < count; ++i) {
          const int node = first + i * dialogue.node_step;
          a.side1[static_cast<std::size_t>(i)] = field_arrow(solution, node, 1, dialogue.time_angles[t], scale);
          if (interface)
            a.side2[static_cast<std::size_t>(i)] = field_arrow(solution, node, 2, dialogue.time_angles[t], scale);
        }
      }
    write_arrows(out.get(), m, arrows, most_arrows);
  }
  close_checked(out);
  if (dialogue.input_ended) report_end_of_input(output_file_name);
}
