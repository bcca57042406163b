#include "solver/run/compute_boundary_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>

#include "solver/base/physical_constants.h"
#include "solver/problem/geometric_measures.h"
#include "solver/base/text_file.h"

namespace {

// Two elliptic elements whose centre and semi-axes agree to this fraction of
// the semi-axes are parts of one ellipse: the closing joint between them is
// smooth.
constexpr double same_ellipse_tolerance = 0.00001;




// The bisector of two normal directions in [0, 2 pi). The plain mean of the
// two angles is the bisector as long as they are less than half a turn
// apart; across the 0 / 2 pi seam (say 270 and 0 degrees at a corner) it
// would point the opposite way, so the smaller angle is taken a full turn on.
double mean_direction(double a, double b) {
  double lo = std::fmin(a, b);
  const double hi = std::fmax(a, b);
  if (hi - lo > pi) lo += 2.0 * pi;
  double mean = (lo + hi) / 2.0;
  if (mean >= 2.0 * pi) mean -= 2.0 * pi;
  return static_cast<double>(mean);
}

// Whether element e keeps one direction along its length (two of them meet
// at a corner whose normal is the bisector), and whether it lies on an
// ellipse of its own.
bool is_straight(const ProblemModel& m, int e) {
  switch (m.element_type[e]) {
    case ElementKind::straight: return true;
    case ElementKind::arc: return false;
  }
  return false;
}
bool is_elliptic(const ProblemModel& m, int e) {
  switch (m.element_type[e]) {
    case ElementKind::straight: return false;
    case ElementKind::arc: return true;
  }
  return false;
}

bool same_ellipse(const ProblemModel& m, int e1, int e2) {
  const double scale = std::max({m.element_a[e1], m.element_b[e1], m.element_a[e2], m.element_b[e2]});
  const auto close = [&](double x, double y) { return std::fabs(x - y) < same_ellipse_tolerance * scale; };
  return is_elliptic(m, e1) && is_elliptic(m, e2) && close(m.element_rc[e1], m.element_rc[e2]) &&
         close(m.element_zc[e1], m.element_zc[e2]) && close(m.element_a[e1], m.element_a[e2]) &&
         close(m.element_b[e1], m.element_b[e2]);
}

void write_creepage_lengths(const ProblemModel& m, std::FILE* out) {
  int count = 0;
  for (int b = 0; b <= m.last_boundary; ++b) {
    if (m.boundary_type[b] != BoundaryKind::interface) continue;
    ++count;
    double length = 0.0;
    for (int e = boundary_first_node(m, b); e <= boundary_last_element(m, b); ++e) length += element_length(e, m);
    std::fprintf(out, "\n** --  Creepage length of dielectric boundary %3d = %f\n\n", count, double(length));
  }
}

void compute_normal_angles(const ProblemModel& m, std::span<double> normal_angle) {
  for (int n = 0; n <= m.last_node; ++n) {
    double angle = node_normal_angle(n, m);
    if (angle < 0.0) angle += 2.0 * pi;
    normal_angle[n] = static_cast<double>(angle);
  }
  // Where two straight segments meet, the node takes the bisector of the
  // two normals; nodes are visited in increasing order, so the mean uses
  // the already smoothed angle of the node before.
  for (int b = 0; b <= m.last_boundary; ++b) {
    const int first = boundary_first_node(m, b);
    for (int n = first; n <= boundary_last_node(m, b); ++n) {
      if (n != first && is_junction_node(m, n) && is_straight(m, n - 1) && is_straight(m, n))
        normal_angle[n] = mean_direction(normal_angle[n], normal_angle[n - 1]);
      if (boundary_is_closed(m, b) && n == boundary_last_node(m, b)) {
        const bool smooth = n > first && same_ellipse(m, n, n - 1);
        if (!smooth) normal_angle[first] = mean_direction(normal_angle[first], normal_angle[n]);
      }
    }
  }
  // A conductor travelled with its normal into its own metal has its
  // normal turned round: side 1 of its results is the face on the medium.
  for (int n = 0; n <= m.last_node; ++n)
    if (conductor_face_of(m, n) == ConductorFace::reversed) {
      normal_angle[n] += pi;
      if (normal_angle[n] >= 2.0 * pi) normal_angle[n] -= 2.0 * pi;
    }
}

void write_normal_angles(const ProblemModel& m, std::span<const double> normal_angle, std::FILE* out) {
  std::fputs("**\t Normal angles at the collocation points\t**\n\n", out);
  for (int n = 0; n <= m.last_node; ++n) {
    std::fprintf(out, "Node = %d\tNorm = %f\t", n, double(normal_angle[n]) * 180.0 / pi);
    if ((n + 1) % 2 == 0) std::fputs("\n", out);
  }
  std::fputs("\n\n", out);
}

bool in_charge_range(const IterationSettings& s, int k, int n) {
  return s.charge_range_first[k] <= n && s.charge_range_last[k] >= n;
}

void compute_node_areas(RunState& run, TextFile& area_file) {
  const ProblemModel& m = run.model;
  const IterationSettings& s = run.settings;
  std::FILE* out = run.report.get();
  const std::span<const double> weights(run.tables.gauss_weights);
  const std::span<const double> abscissas(run.tables.gauss_abscissas);
  for (int b = 0; b <= m.last_boundary; ++b) {
    if (m.boundary_type[b] != BoundaryKind::interface) continue;
    std::fprintf(out, "**\t For Boundary %2d -- Dielectric-dielectric boundary\t**\n", b + 1);
    const int first = boundary_first_node(m, b);
    const int last_e = boundary_last_element(m, b);
    for (int e = first; e <= last_e; ++e) {
      const SurfaceMeasures measures = element_surface_measures(e, element_end(m, e).node, m, weights, abscissas);
      run.element_half_area[e] = measures.half_area;
      run.element_surface_resistance[e] =
          static_cast<double>(double(measures.resistance_factor) * double(m.sur_rho[e]));
    }
    const bool closed = boundary_is_closed(m, b);
    int on_line = 0;
    for (int n = first; n <= last_e; ++n) {
      double area = 0.0;
      if (n != first)
        area = static_cast<double>(double(run.element_half_area[n]) + double(run.element_half_area[n - 1]));
      else if (closed)
        area = static_cast<double>(double(run.element_half_area[n]) + double(run.element_half_area[last_e]));
      else
        area = run.element_half_area[n];
      std::fprintf(out, "Node = %d\tArea = %f\t\t", n, double(area));
      if (s.charge_iterate == 1)
        for (int k = 0; k <= s.last_charge_range; ++k)
          if (in_charge_range(s, k, n)) std::fprintf(area_file.get(), "%.17g\n", double(area));
      if (++on_line == 2) {
        std::fputs("\n", out);
        on_line = 0;
      }
    }
    if (!closed)
      std::fprintf(out, "Node = %d\tArea = %f\t\t", boundary_last_node(m, b), double(run.element_half_area[last_e]));
    std::fputs("\n", out);
  }
}

}  // namespace

void compute_boundary_geometry(RunState& run) {
  const ProblemModel& m = run.model;
  const std::size_t n = std::size_t(m.last_node + 5);

  write_creepage_lengths(m, run.report.get());

  run.normal_angle.assign(n, 0.0);
  compute_normal_angles(m, run.normal_angle);
  write_normal_angles(m, run.normal_angle, run.report.get());
  flush_checked(run.report);

  run.element_half_area.assign(n, 0.0);
  run.element_surface_resistance.assign(n, 0.0);
  std::fputs("**\t Surface area at the collocation points\t**\n\n", run.report.get());
  if (run.settings.charge_iterate == 1) run.held_area_file = open_for_writing(file_in(run.directory, "norvex.ara"));
  compute_node_areas(run, run.held_area_file);
}
