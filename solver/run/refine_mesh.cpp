#include "solver/run/refine_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "solver/base/physical_constants.h"
#include "solver/base/private_directory.h"
#include "solver/base/run_error.h"
#include "solver/base/text_file.h"
#include "solver/problem/check_contours.h"
#include "solver/problem/parse_problem.h"
#include "solver/run/create_system_matrix.h"
#include "solver/numerics/element_order.h"
#include "solver/run/engineering_units.h"
#include "solver/run/estimate_error.h"
#include "solver/run/load_stored_solution.h"
#include "solver/run/read_problem.h"
#include "solver/run/refined_problem_text.h"
#include "solver/run/run_state.h"
#include "solver/run/set_up_and_solve.h"
#include "solver/run/summarize_results.h"
#include "solver/run/write_summary.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* problem_file_name = "norvex.in";
constexpr const char* names_file_name = "fnam.in";
constexpr const char* refined_file_name = "norvex.refined.in";
// Each step halves elements; twenty-five steps halve one 2^25 times, far
// beyond any budget, so the loop ends by the budget or the tolerance first.
constexpr int most_steps = 25;
// A point whose stress grows by more than this per halving of its
// elements, twice running and not shrinking towards the rate of a smooth
// point (whose change falls fourfold per halving), has no finite stress.
constexpr double singular_growth = 0.02;
// Where the density is smooth, halving an element divides its indicator
// by 4; a point whose indicator falls by less than this per halving, twice
// running, is not smooth.
constexpr double smooth_fall = 2.0;
// Two elements that meet at a point with chords within this angle meet
// along one tangent there (the chords of elements of a smooth contour,
// halved twice from twenty to a quarter circle, differ by 1.1 degrees).
constexpr double tangent_angle = 5.0 * pi / 180.0;
// A point's elements count as halved again when this much shorter.
constexpr double shorter_than = 0.75;
// Its elements are no longer refined within this many of its smallest
// elements' lengths.
constexpr double frozen_lengths = 2.0;
// The error a collocation solution leaves at its nodes is a share of the
// deviation h^2 |q''| / 8 of the linear density from the true one at an
// element's middle: measured 1 / 2.3 on a sphere above the plane and
// 1 / 3.1 on a cylinder above it (the highest stress against the image
// series, uniform meshes); the larger share keeps the estimate safe.
constexpr double nodal_share = 0.5;
// With an element above the tolerance, every element above this share of
// it is halved in the same step.
constexpr double near_tolerance = 0.5;
// Two elements that meet are at most this many times apart in length.
constexpr double graded_ratio = 2.0;
// No element is made shorter than this fraction of the problem's size:
// the reader takes shorter ones (1e-7 of it) for a segment without length,
// and a singular point that is not yet named would otherwise be refined
// until it were.
constexpr double smallest_element_fraction = 1e-5;
// A node of the refined mesh is a point of the file's mesh when it lies
// within this fraction of the file's element there.
constexpr double same_node = 1e-6;

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The solved values of one step, per node of its problem.
struct NodeValues {
  std::vector<double> density_re, density_im;  // V/m (density over eps0)
  std::vector<double> stress;                  // V/m, the higher side
};


NodeValues read_node_values(const fs::path& dir, const ProblemModel& m) {
  NodeValues v;
  std::istringstream q(file_text(dir / "norvex.q"));
  double re = 0, im = 0;
  while (q >> re >> im) {
    v.density_re.push_back(re);
    v.density_im.push_back(im);
  }
  std::istringstream rsl(file_text(dir / "norvex.rsl"));
  int max_node = 0;
  rsl >> max_node;
  std::vector<double> values;
  double x = 0;
  while (rsl >> x) values.push_back(x);
  const std::size_t nodes = std::size_t(m.last_node + 1);
  if (v.density_re.size() < nodes || values.size() < 18 * nodes)
    throw RunError("\nError: the mesh refinement lost the results of a step.\n");
  v.stress.assign(nodes, 0.0);
  // Per node: potential, Er1, Ez1, En1, Et1, Er2, Ez2, En2, Et2, each as
  // real and imaginary part; the peak of the field is at most this.
  for (std::size_t n = 0; n < nodes; ++n) {
    const double* f = &values[18 * n];
    const auto side = [&](int at) { return std::sqrt(f[at] * f[at] + f[at + 1] * f[at + 1] + f[at + 2] * f[at + 2] + f[at + 3] * f[at + 3]); };
    v.stress[n] = side(2);
    if (m.boundary_type[boundary_of_node(m, int(n))] == BoundaryKind::interface)
      v.stress[n] = std::max(v.stress[n], side(10));
  }
  return v;
}

// A place where the density may be singular: a corner or junction of the
// file, the end of an open boundary off the axis, a triple point.
struct SpecialPoint {
  double r = 0.0, z = 0.0;
  double reach = 0.0;                  // m: a refined node this close is the point (same_node of the shortest element at it)
  std::vector<int> boundaries;         // 0-based
  std::vector<double> lengths, stress; // per halving seen: smallest element at it (m), its stress (V/m)
  std::vector<double> indicator;      // per halving seen: largest at it, relative to the highest stress
  bool singular = false;
  double growth = 0.0;                 // of its stress per halving, when singular
  double indicator_fall = 0.0;         // factor by which its indicator fell per halving, when singular
  double frozen_radius = 0.0;          // m
};

double element_chord(const ProblemModel& m, int a, int b) {
  return std::hypot(m.node_r[b] - m.node_r[a], m.node_z[b] - m.node_z[a]);
}

// The shortest element of the file at node n.
double shortest_at(const ProblemModel& m, int n) {
  double shortest = HUGE_VAL;
  for_each_element(m, [&](int a, int b) {
    if (a == n || b == n) shortest = std::min(shortest, element_chord(m, a, b));
  });
  return shortest;
}

std::vector<SpecialPoint> special_points(const ProblemModel& m) {
  std::vector<SpecialPoint> points;
  const auto add = [&](int n, int b) {
    const double reach = same_node * shortest_at(m, n);
    for (SpecialPoint& p : points)
      // One place as the solver takes it (a triple point): within
      // same_place_fraction of the shortest element there.
      if (std::hypot(p.r - m.node_r[n], p.z - m.node_z[n]) <=
          same_place_fraction * std::min(shortest_at(m, n), p.reach / same_node)) {
        if (std::find(p.boundaries.begin(), p.boundaries.end(), b) == p.boundaries.end()) p.boundaries.push_back(b);
        return;
      }
    SpecialPoint p;
    p.r = m.node_r[n];
    p.z = m.node_z[n];
    p.reach = reach;
    p.boundaries = {b};
    points.push_back(p);
  };
  for (int b = 0; b <= m.last_boundary; ++b) {
    for (int j = 0; j < junction_count(m, b); ++j) add(m.junction_node[b][j], b);
    if (!boundary_is_closed(m, b))
      for (const int n : {boundary_first_node(m, b), boundary_last_node(m, b)}) {
        // An open contour ending on the axis of rotation closes there.
        if (m.geometry == Geometry::axisymmetric && std::fabs(m.node_r[n]) <= same_node * shortest_at(m, n)) continue;
        add(n, b);
      }
  }
  // Conductor nodes where an interface ends (triple points).
  for (int b = 0; b <= m.last_boundary; ++b)
    for (int n = boundary_first_node(m, b); n <= boundary_last_node(m, b); ++n)
      for (SpecialPoint& p : points)
        if (std::find(p.boundaries.begin(), p.boundaries.end(), b) == p.boundaries.end() &&
            std::hypot(p.r - m.node_r[n], p.z - m.node_z[n]) <=
                same_place_fraction * std::min(shortest_at(m, n), p.reach / same_node))
          p.boundaries.push_back(b);
  return points;
}

// One step of the refinement as reported.
struct Step {
  int nodes = 0;
  std::vector<double> highest;      // per boundary, V/m, without its singular points
  std::vector<double> at_singular;  // per boundary, V/m, the highest at them (0: none)
  std::vector<double> charge;       // per boundary, magnitude, C (planar C/m)
  std::vector<double> stress_moved, charge_moved;    // relative changes from the step before
  std::vector<double> stress_change, charge_change;  // estimated errors, relative (-1: first step)
  // Per medium (by increasing permittivity, as the summary lists them): the
  // highest stress on its faces without the singular points and at them
  // (V/m, -1: no such face), its change from the step before and its
  // estimated error, relative to it (-1: first step).
  std::vector<MediumStress> media, media_at_singular;
  std::vector<double> medium_moved, medium_change;
  double indicator = 0.0;           // the largest element indicator, relative to the highest stress
  int halved = 0;                   // elements halved after this step
};

// The error left after a step from its change and the change of the step
// before: the values converge geometrically by their ratio, so what is
// left is the change times rho / (1 - rho) (a third of it for a smooth
// point halved, rho = 1/4; more than the change near a singular point,
// where the charge converges slowly). Without a ratio, or a growing
// change, the change itself (ten times it when barely shrinking).
double remaining_error(double change, double change_before) {
  if (!(change_before > 0.0) || !(change > 0.0)) return change;
  const double rho = change / change_before;
  if (rho >= 1.0) return change;
  return change * std::clamp(rho / (1.0 - rho), 1.0 / 3.0, 10.0);
}

// Whether the point is a junction of two elements of one boundary that
// meet along one tangent (their chords within tangent_angle).
template <class At>
bool tangent_junction(const ProblemModel& m, const std::vector<MeshElement>& elements, At&& at) {
  std::vector<const MeshElement*> touching;
  for (const MeshElement& e : elements)
    if (at(e.start) || at(e.end)) touching.push_back(&e);
  if (touching.size() != 2) return false;
  const MeshElement& a = *touching[0];
  const MeshElement& b = *touching[1];
  if (boundary_of_node(m, a.start) != boundary_of_node(m, b.start)) return false;
  // Both chords in the direction of travel.
  const double ar = m.node_r[a.end] - m.node_r[a.start], az = m.node_z[a.end] - m.node_z[a.start];
  const double br = m.node_r[b.end] - m.node_r[b.start], bz = m.node_z[b.end] - m.node_z[b.start];
  const double cosine = (ar * br + az * bz) / (std::hypot(ar, az) * std::hypot(br, bz));
  return cosine >= std::cos(tangent_angle);
}

// The radius of the singular zone that holds (r, z), 0 outside every zone.
double frozen_radius_at(const std::vector<SpecialPoint>& points, double r, double z) {
  double radius = 0.0;
  for (const SpecialPoint& p : points)
    if (p.singular && std::hypot(p.r - r, p.z - z) <= p.frozen_radius) radius = std::max(radius, p.frozen_radius);
  return radius;
}

bool within_frozen(const std::vector<SpecialPoint>& points, double r, double z) {
  for (const SpecialPoint& p : points)
    if (p.singular && std::hypot(p.r - r, p.z - z) <= p.frozen_radius) return true;
  return false;
}

std::string percent(double fraction) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2g", fraction);
  return text;
}

// A medium as the table names it: its permittivity and, for resistive
// fields, its resistivity (two media may share a permittivity).
std::string medium_name(const MediumStress& x, bool resistive) {
  char text[80];
  if (resistive)
    std::snprintf(text, sizeof text, "permittivity %g, %g Ohm m", x.permittivity, x.resistivity);
  else
    std::snprintf(text, sizeof text, "permittivity %g", x.permittivity);
  return text;
}

// The highest stress of each medium per step, beside the boundaries' table.
std::string medium_table(const std::vector<Step>& steps, bool resistive) {
  std::string out = "\n  step   nodes  medium                          highest stress    est. error\n";
  for (std::size_t k = 0; k < steps.size(); ++k) {
    const Step& s = steps[k];
    for (std::size_t i = 0; i < s.media.size(); ++i) {
      const double value = s.media[i].at.value;
      const double error = i < s.medium_change.size() ? s.medium_change[i] : -1.0;
      char line[200];
      std::snprintf(line, sizeof line, "  %4s  %6s  %-30s  %-16s  %s\n", i == 0 ? std::to_string(k).c_str() : "",
                    i == 0 ? std::to_string(s.nodes).c_str() : "", medium_name(s.media[i], resistive).c_str(),
                    value < 0.0 ? "-" : with_prefix(value, "V/m").c_str(), error < 0 ? "-" : percent(error).c_str());
      out += line;
    }
  }
  out += "\n  est. error of a medium: relative to the highest stress on the faces that touch it, the singular\n"
         "  points left out as above.\n";
  return out;
}

std::string step_table(const std::vector<Step>& steps, bool planar, bool resistive) {
  std::string out = "\nMesh refinement\n\n";
  out += "  step   nodes  boundary  highest stress    est. error  total charge      est. error\n";
  for (std::size_t k = 0; k < steps.size(); ++k) {
    const Step& s = steps[k];
    for (std::size_t b = 0; b < s.highest.size(); ++b) {
      char line[200];
      std::snprintf(line, sizeof line, "  %4s  %6s  %8zu  %-16s  %-10s  %-16s  %s\n",
                    b == 0 ? std::to_string(k).c_str() : "", b == 0 ? std::to_string(s.nodes).c_str() : "", b + 1,
                    with_prefix(s.highest[b], "V/m").c_str(),
                    s.stress_change[b] < 0 ? "-" : percent(s.stress_change[b]).c_str(),
                    with_prefix(s.charge[b], planar ? "C/m" : "C").c_str(),
                    s.charge_change[b] < 0 ? "-" : percent(s.charge_change[b]).c_str());
      out += line;
    }
  }
  out += "\n  est. error: from the change since the step before and the rate at which the changes shrink,\n"
         "  relative to the boundary's highest stress and to the largest charge of the system; the highest\n"
         "  stress leaves out the singular points below.\n";
  if (!steps.empty() && !steps.back().media.empty()) out += medium_table(steps, resistive);
  return out;
}

std::string singular_text(const std::vector<SpecialPoint>& points, const Step& last, bool resistive) {
  std::string out;
  for (const SpecialPoint& p : points) {
    if (!p.singular) continue;
    char head[200];
    std::snprintf(head, sizeof head, "\nSingular point at r = %.6g m, z = %.6g m (boundar%s", std::fabs(p.r) < 1e-12 ? 0.0 : p.r,
                  std::fabs(p.z) < 1e-12 ? 0.0 : p.z, p.boundaries.size() > 1 ? "ies " : "y ");
    out += head;
    for (std::size_t i = 0; i < p.boundaries.size(); ++i)
      out += (i ? (i + 1 == p.boundaries.size() ? " and " : ", ") : "") + std::to_string(p.boundaries[i] + 1);
    char growth[300];
    std::snprintf(growth, sizeof growth,
                  "):\n  whenever its elements are halved, the stress there changes by %+.1f %% and the error\n"
                  "  indicator of its elements falls only %.2f-fold (fourfold where the field is smooth);\n"
                  "  %s at elements of %s.\n",
                  100.0 * p.growth, p.indicator_fall, with_prefix(p.stress.back(), "V/m").c_str(),
                  with_prefix(p.lengths.back(), "m").c_str());
    out += growth;
    out += p.growth > singular_growth
               ? "  The stress there has no finite value, and refining does not give one. It was not refined\n"
                 "  further (its charge was).\n"
               : "  The field there is not smooth (an edge, a corner or a triple junction); the stress at the point\n"
                 "  itself is not a converged value. It was not refined further (its charge was).\n";
    out += "  Round the edge or corner with a radius to get a finite stress, or judge the design by the\n"
           "  discharge-inception integral (ferrinl --inception), which stays finite there.\n";
    for (const int b : p.boundaries)
      if (std::size_t(b) < last.highest.size()) {
        char line[200];
        std::snprintf(line, sizeof line, "  Boundary %d: highest stress %s without its singular points, %s at them.\n",
                      b + 1, with_prefix(last.highest[std::size_t(b)], "V/m").c_str(),
                      with_prefix(last.at_singular[std::size_t(b)], "V/m").c_str());
        out += line;
      }
  }
  for (std::size_t i = 0; i < last.media.size() && i < last.media_at_singular.size(); ++i) {
    const double at = last.media_at_singular[i].at.value;
    if (!(at > 0.0)) continue;
    const double without = last.media[i].at.value;
    out += "\nMedium of " + medium_name(last.media[i], resistive) + ": highest stress " +
           (without < 0.0 ? std::string("-") : with_prefix(without, "V/m")) + " without the singular points, " +
           with_prefix(at, "V/m") + " at them.\n";
  }
  return out;
}

void write_text(const fs::path& path, const std::string& text) {
  TextFile file = open_for_writing(path.string());
  std::fputs(text.c_str(), file.get());
  close_checked(file);
}

// Which elements to halve: the indicator of each element, and those above
// the tolerance (or, when none is but the values still move, the worst
// quarter), largest first, within the budget.
struct Marks {
  std::vector<std::size_t> elements;  // indices into the mesh's elements
  double largest = 0.0;               // relative to the highest stress (of a medium, where lower)
  // Per boundary: the largest indicator of its elements away from singular
  // points (relative to the highest stress) and the charge its elements
  // miss together (relative to the largest charge): what the mesh leaves.
  std::vector<double> stress_left, charge_left;
  // Per element of the mesh: its indicator (V/m), 0 within a singular zone
  // (what the mesh leaves of a medium's stress).
  std::vector<double> element_left;
  int outside_zones = 0;  // marked elements away from the singular points
};

// The density's second derivative (V/m^3) at every node from its two
// neighbours along the contour, where the contour is smooth there; -1
// where it is not (kinks, the ends of open contours).
std::vector<double> density_curvature(const ProblemModel& m, const NodeValues& v, const std::vector<bool>& kink) {
  const std::size_t nodes = std::size_t(m.last_node + 1);
  std::vector<double> curvature(nodes, -1.0);
  for (int b = 0; b <= m.last_boundary; ++b) {
    const int first = boundary_first_node(m, b), last = boundary_last_node(m, b);
    const bool closed = boundary_is_closed(m, b);
    for (int i = first; i <= last; ++i) {
      if (kink[std::size_t(i)]) continue;
      const int p = i > first ? i - 1 : (closed ? last : -1);
      const int n = i < last ? i + 1 : (closed ? first : -1);
      if (p < 0 || n < 0) continue;
      const double h1 = element_chord(m, p, i), h2 = element_chord(m, i, n);
      if (!(h1 > 0.0 && h2 > 0.0)) continue;
      const auto second = [&](const std::vector<double>& q) {
        return 2.0 * ((q[std::size_t(n)] - q[std::size_t(i)]) / h2 - (q[std::size_t(i)] - q[std::size_t(p)]) / h1) / (h1 + h2);
      };
      curvature[std::size_t(i)] = std::hypot(second(v.density_re), second(v.density_im));
    }
  }
  return curvature;
}

// The indicator of one element, V/m: the share of the deviation of its
// linear density from the true one at its middle that the nodes keep.
double element_indicator(const ProblemModel& m, const MeshElement& e, const std::vector<double>& curvature,
                         const NodeValues& v) {
  const double h = element_chord(m, e.start, e.end);
  const double q2 = std::max(curvature[std::size_t(e.start)], curvature[std::size_t(e.end)]);
  if (q2 >= 0.0) return nodal_share * h * h / 8.0 * q2;
  // Neither end has neighbours on a smooth contour: the change along the element.
  return 0.5 * std::hypot(v.density_re[std::size_t(e.end)] - v.density_re[std::size_t(e.start)],
                          v.density_im[std::size_t(e.end)] - v.density_im[std::size_t(e.start)]);
}

Marks mark_elements(const ProblemModel& m, const std::vector<MeshElement>& elements, const NodeValues& v,
                    const std::vector<SpecialPoint>& points, const std::vector<bool>& kink, double scale,
                    const std::vector<double>& element_scale,
                    double tolerance, bool values_moving, int room) {
  const double shortest_element = smallest_element_fraction * m.size;
  const std::size_t nodes = std::size_t(m.last_node + 1);
  const std::vector<double> curvature = density_curvature(m, v, kink);
  // The charge the linear density of an element misses is about its
  // indicator times its length (times 2 pi r about the axis); it is
  // compared with the largest charge of a boundary in the same units.
  const bool axisymmetric = m.geometry == Geometry::axisymmetric;
  const auto ring = [&](const MeshElement& e) {
    return axisymmetric ? 2.0 * pi * 0.5 * std::fabs(m.node_r[e.start] + m.node_r[e.end]) : 1.0;
  };
  std::vector<double> boundary_charge(std::size_t(m.last_boundary + 1), 0.0);
  for (const MeshElement& e : elements) {
    const double qa = std::hypot(v.density_re[std::size_t(e.start)], v.density_im[std::size_t(e.start)]);
    const double qb = std::hypot(v.density_re[std::size_t(e.end)], v.density_im[std::size_t(e.end)]);
    boundary_charge[std::size_t(boundary_of_node(m, e.start))] +=
        0.5 * (qa + qb) * element_chord(m, e.start, e.end) * ring(e);
  }
  const double charge_scale = *std::max_element(boundary_charge.begin(), boundary_charge.end());
  Marks marks;
  marks.stress_left.assign(boundary_charge.size(), 0.0);
  marks.charge_left.assign(boundary_charge.size(), 0.0);
  marks.element_left.assign(elements.size(), 0.0);
  std::vector<std::pair<double, std::size_t>> ranked;
  std::vector<bool> in_zone(elements.size(), false);
  for (std::size_t k = 0; k < elements.size(); ++k) {
    const MeshElement& e = elements[k];
    const double h = element_chord(m, e.start, e.end);
    const double eta = element_indicator(m, e, curvature, v);
    const double charge_part = charge_scale > 0.0 ? eta * h * ring(e) / charge_scale : 0.0;
    // Near a singular point the stress has no value to converge to, but the
    // charge there does: only it asks for smaller elements there, each
    // element allowed its share (by length) of the tolerance for the zone.
    const double zone = std::max(frozen_radius_at(points, m.node_r[e.start], m.node_z[e.start]),
                                 frozen_radius_at(points, m.node_r[e.end], m.node_z[e.end]));
    const bool frozen = zone > 0.0;
    // An element with a face in a medium of lower stress than the system's
    // highest is judged relative to that medium's highest stress.
    const double own_scale = k < element_scale.size() ? std::min(scale, element_scale[k]) : scale;
    ranked.push_back({frozen ? charge_part * zone / h : std::max(eta / own_scale, charge_part), k});
    in_zone[k] = frozen;
    const std::size_t b = std::size_t(boundary_of_node(m, e.start));
    if (!frozen) {
      marks.stress_left[b] = std::max(marks.stress_left[b], eta / scale);
      marks.element_left[k] = eta;
    }
    marks.charge_left[b] += charge_part;
  }
  std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  if (!ranked.empty()) marks.largest = ranked.front().first;
  // Once any element is above the tolerance, those near it are halved as
  // well: each step costs a solution, and a step for one element at a time
  // would crawl.
  if (marks.largest > tolerance)
    for (const auto& [eta, k] : ranked)
      if (eta > near_tolerance * tolerance) {
        marks.elements.push_back(k);
        if (!in_zone[k]) ++marks.outside_zones;
      }
  if (marks.elements.empty() && values_moving)
    for (std::size_t i = 0; i < (ranked.size() + 3) / 4; ++i) marks.elements.push_back(ranked[i].second);
  // Neighbours at most graded_ratio apart in length: next to an element
  // many times its size, a node sees that element's end as close as its
  // own neighbours, where the plain rule of the long element is not
  // accurate; the density there would go wrong, the indicator would ask for
  // still smaller elements, and the mesh would run away.
  std::vector<bool> halved(elements.size(), false);
  for (const std::size_t k : marks.elements) halved[k] = true;
  std::vector<std::vector<std::size_t>> at_node(nodes);
  for (std::size_t k = 0; k < elements.size(); ++k) {
    at_node[std::size_t(elements[k].start)].push_back(k);
    at_node[std::size_t(elements[k].end)].push_back(k);
  }
  const auto length_after = [&](std::size_t k) {
    return element_chord(m, elements[k].start, elements[k].end) * (halved[k] ? 0.5 : 1.0);
  };
  for (bool changed = true; changed;) {
    changed = false;
    for (const std::vector<std::size_t>& touching : at_node)
      for (const std::size_t a : touching)
        for (const std::size_t b : touching)
          if (!halved[a] && length_after(a) > graded_ratio * length_after(b) &&
              element_chord(m, elements[a].start, elements[a].end) >= 2.0 * shortest_element) {
            halved[a] = true;
            changed = true;
          }
  }
  // The refined elements, those the indicator asked for first.
  std::vector<std::size_t> chosen;
  for (const std::size_t k : marks.elements)
    if (element_chord(m, elements[k].start, elements[k].end) >= 2.0 * shortest_element) chosen.push_back(k);
  for (std::size_t k = 0; k < elements.size(); ++k)
    if (halved[k] && std::find(marks.elements.begin(), marks.elements.end(), k) == marks.elements.end())
      chosen.push_back(k);
  marks.elements = std::move(chosen);
  if (int(marks.elements.size()) > room) marks.elements.resize(std::size_t(std::max(room, 0)));
  return marks;
}

void refine_in_private_directory(const RunOptions& options, const fs::path& here, bool console, bool in_process) {
  const std::string original = read_problem_text(here);
  open_for_reading(file_in(here, names_file_name));
  const ParsedProblem parsed = parse_problem(original, -1.0);
  if (parsed.model.use_stored_results != 0)
    throw RunError("\nError in file " + std::string(problem_file_name) +
                   ": it asks for the stored results of an earlier run; the mesh refinement solves the problem "
                   "(set the third number of the first line to 0).\n");
  check_contours(parsed.model, parsed.record, nullptr);
  // The starting mesh must fit as the steps will solve it; each step checks its own mesh again.
  check_solve_fits(parsed.model, options.solver, false);
  if (parsed.model.last_node + 1 > options.max_nodes)
    throw RunError("\nError: norvex.in has " + std::to_string(parsed.model.last_node + 1) +
                   " nodes, more than the node budget of the refinement (" + std::to_string(options.max_nodes) +
                   "); give a larger one with --max-nodes.\n");
  const bool planar = parsed.model.geometry == Geometry::planar;
  const bool resistive = parsed.model.field_type == FieldType::ac_resistive;
  const int boundaries = parsed.model.last_boundary + 1;

  const PrivateDirectory private_dir("ferrinl-refine", "the mesh refinement");
  std::vector<SpecialPoint> points = special_points(parsed.model);
  RefinedMesh mesh = file_mesh(parsed);
  std::vector<Step> steps;
  std::string text, stop_reason;
  fs::path last_dir;
  for (int k = 0;; ++k) {
    text = refined_problem_text(original, parsed, mesh);
    const ParsedProblem refined = parse_problem(text, -1.0);
    check_refined_nodes(parsed, refined, mesh);
    const ProblemModel& m = refined.model;
    const fs::path dir = private_dir.path() / ("step" + std::to_string(k));
    fs::create_directory(dir);
    write_text(dir / problem_file_name, text);
    fs::copy_file(file_in(here, names_file_name), dir / names_file_name);
    if (console) {
      std::printf("Refinement step %d: solving %d nodes ...\n", k, m.last_node + 1);
      std::fflush(stdout);
    }
    const std::string which = "step " + std::to_string(k) + " of the mesh refinement";
    MeshValues totals;
    if (in_process) {
      totals = solve_mesh_in_process(dir, 1, options, which);
    } else {
      solve_mesh(dir, 1, options, which);
      totals = read_values(dir);
    }
    last_dir = dir;
    const NodeValues v = read_node_values(dir, m);

    // The special points as nodes of this mesh: their stress, their
    // smallest element and its indicator, recorded whenever that element
    // has become shorter.
    std::vector<bool> kink(std::size_t(m.last_node + 1), false);
    const std::vector<MeshElement> elements = mesh_elements(refined, mesh);
    for (const SpecialPoint& p : points)
      for (int n = 0; n <= m.last_node; ++n)
        if (std::hypot(m.node_r[n] - p.r, m.node_z[n] - p.z) <= p.reach) kink[std::size_t(n)] = true;
    const std::vector<double> curvature = density_curvature(m, v, kink);
    double unfrozen_stress = 0.0;
    for (int n = 0; n <= m.last_node; ++n)
      if (!within_frozen(points, m.node_r[n], m.node_z[n]))
        unfrozen_stress = std::max(unfrozen_stress, v.stress[std::size_t(n)]);
    for (SpecialPoint& p : points) {
      if (p.singular) continue;
      const auto at_point = [&](int n) { return std::hypot(m.node_r[n] - p.r, m.node_z[n] - p.z) <= p.reach; };
      double stress = 0.0, length = HUGE_VAL, indicator = 0.0;
      for (int n = 0; n <= m.last_node; ++n)
        if (at_point(n)) stress = std::max(stress, v.stress[std::size_t(n)]);
      for (const MeshElement& e : elements)
        if (at_point(e.start) || at_point(e.end)) {
          length = std::min(length, element_chord(m, e.start, e.end));
          indicator = std::max(indicator, element_indicator(m, e, curvature, v));
        }
      if (!(length < HUGE_VAL) || !(unfrozen_stress > 0.0)) continue;
      if (!p.lengths.empty() && !(length < shorter_than * p.lengths.back())) continue;
      p.lengths.push_back(length);
      p.stress.push_back(stress);
      p.indicator.push_back(indicator / unfrozen_stress);
      const std::size_t c = p.stress.size();
      if (c < 3) continue;
      // Per halving of the point's elements: the growth of its stress and
      // the factor by which its indicator fell.
      const auto halvings = [&](std::size_t i) { return std::log2(p.lengths[i - 1] / p.lengths[i]); };
      const auto growth = [&](std::size_t i) {
        return p.stress[i - 1] > 0.0 ? std::pow(p.stress[i] / p.stress[i - 1], 1.0 / halvings(i)) - 1.0 : 0.0;
      };
      const auto fall = [&](std::size_t i) {
        return p.indicator[i] > 0.0 ? std::pow(p.indicator[i - 1] / p.indicator[i], 1.0 / halvings(i)) : HUGE_VAL;
      };
      const double g1 = growth(c - 2), g2 = growth(c - 1);
      const bool growing = g2 > singular_growth && g1 > singular_growth && g2 > 0.5 * g1;
      // (Where two segments meet along one tangent the density is smooth
      // but for its curvature, which the indicator sees fall slowly; that
      // junction is no singular point.)
      const bool stuck = fall(c - 2) < smooth_fall && fall(c - 1) < smooth_fall &&
                         p.indicator[c - 1] > near_tolerance * options.refine_tolerance && !tangent_junction(m, elements, at_point);
      if (growing || stuck) {
        p.singular = true;
        p.growth = g2;
        p.indicator_fall = fall(c - 1);
        p.frozen_radius = frozen_lengths * length;
      }
    }

    Step s;
    s.nodes = m.last_node + 1;
    s.highest.assign(std::size_t(boundaries), 0.0);
    s.at_singular.assign(std::size_t(boundaries), 0.0);
    double scale = 0.0;
    for (int b = 0; b < boundaries; ++b)
      for (int n = boundary_first_node(m, b); n <= boundary_last_node(m, b); ++n) {
        const double stress = v.stress[std::size_t(n)];
        if (within_frozen(points, m.node_r[n], m.node_z[n])) {
          s.at_singular[std::size_t(b)] = std::max(s.at_singular[std::size_t(b)], stress);
        } else {
          s.highest[std::size_t(b)] = std::max(s.highest[std::size_t(b)], stress);
          scale = std::max(scale, stress);
        }
      }
    s.charge = totals.charge;
    s.charge.resize(std::size_t(boundaries), 0.0);
    s.stress_change.assign(std::size_t(boundaries), -1.0);
    s.charge_change.assign(std::size_t(boundaries), -1.0);
    {
      // The media from the region map of the step's own solution, read back
      // as a run on stored results reads it: the summary's faces and sides.
      RunState solved;
      load_stored_solution(dir, solved);
      std::vector<bool> frozen_node(std::size_t(m.last_node + 1)), outside(frozen_node.size());
      for (int n = 0; n <= m.last_node; ++n) {
        frozen_node[std::size_t(n)] = within_frozen(points, m.node_r[n], m.node_z[n]);
        outside[std::size_t(n)] = !frozen_node[std::size_t(n)];
      }
      s.media = highest_stress_per_medium(solved, frozen_node);
      s.media_at_singular = highest_stress_per_medium(solved, outside);
    }
    s.medium_change.assign(s.media.size(), -1.0);
    // Per element: the lowest highest stress of the media its faces touch.
    // (The media name elements by their start nodes.)
    std::vector<std::size_t> element_at(std::size_t(m.last_node + 1), elements.size());
    for (std::size_t e = 0; e < elements.size(); ++e) element_at[std::size_t(elements[e].start)] = e;
    std::vector<double> element_scale(elements.size(), HUGE_VAL);
    for (const MediumStress& x : s.media)
      if (x.at.value > 0.0)
        for (const int e : x.elements)
          if (element_at[std::size_t(e)] < elements.size())
            element_scale[element_at[std::size_t(e)]] = std::min(element_scale[element_at[std::size_t(e)]], x.at.value);
    const int room = options.max_nodes - s.nodes;
    const auto mark = [&](bool moving) {
      return scale > 0.0 ? mark_elements(m, elements, v, points, kink, scale, element_scale, options.refine_tolerance,
                                       moving, room)
                         : Marks{};
    };
    Marks marks = mark(false);
    double worst_change = steps.empty() ? HUGE_VAL : 0.0;
    if (!steps.empty()) {
      const Step& before = steps.back();
      double largest_charge = 0.0;
      for (int b = 0; b < boundaries; ++b) largest_charge = std::max(largest_charge, s.charge[std::size_t(b)]);
      s.stress_moved.assign(std::size_t(boundaries), 0.0);
      s.charge_moved.assign(std::size_t(boundaries), 0.0);
      for (std::size_t b = 0; b < std::size_t(boundaries); ++b) {
        s.stress_moved[b] = s.highest[b] > 0.0 ? std::fabs(s.highest[b] - before.highest[b]) / s.highest[b] : 0.0;
        s.charge_moved[b] = largest_charge > 0.0 ? std::fabs(s.charge[b] - before.charge[b]) / largest_charge : 0.0;
        const bool rate_known = before.stress_moved.size() == s.stress_moved.size();
        // The larger of what the last change says and what the mesh leaves.
        s.stress_change[b] = std::max(remaining_error(s.stress_moved[b], rate_known ? before.stress_moved[b] : -1.0),
                                      b < marks.stress_left.size() ? marks.stress_left[b] : 0.0);
        // (What the elements miss of the charge is no estimate of the charge's
        // error next to a singular point, whose density no linear element
        // follows; the change is.)
        s.charge_change[b] = remaining_error(s.charge_moved[b], rate_known ? before.charge_moved[b] : -1.0);
        worst_change = std::max({worst_change, s.stress_change[b], s.charge_change[b]});
      }
      // Each medium as each boundary: its change relative to it, and what
      // the elements with a face in it still miss.
      const bool media_known = before.media.size() == s.media.size();
      s.medium_moved.assign(s.media.size(), 0.0);
      for (std::size_t i = 0; i < s.media.size(); ++i) {
        const double now = s.media[i].at.value, was = media_known ? before.media[i].at.value : -1.0;
        if (!(now > 0.0) || was < 0.0) continue;
        s.medium_moved[i] = std::fabs(now - was) / now;
        const bool rate_known = before.medium_moved.size() == s.medium_moved.size();
        double left = 0.0;
        for (const int e : s.media[i].elements)
          if (element_at[std::size_t(e)] < marks.element_left.size())
            left = std::max(left, marks.element_left[element_at[std::size_t(e)]]);
        s.medium_change[i] =
            std::max(remaining_error(s.medium_moved[i], rate_known ? before.medium_moved[i] : -1.0), left / now);
        worst_change = std::max(worst_change, s.medium_change[i]);
      }
    }
    const bool moving = worst_change > options.refine_tolerance;
    if (moving && marks.elements.empty()) marks = mark(true);
    s.indicator = marks.largest;
    // Elements still asked for only next to singular points do not keep a
    // converged run going: their charge has settled.
    const bool converged = !moving && marks.outside_zones == 0;
    if (console)
      std::printf("  step %d: %d nodes, largest indicator %.2g, largest change %s\n", k, s.nodes, marks.largest,
                steps.empty() ? "-" : percent(worst_change).c_str());
    if (converged) {
      stop_reason = "The estimated errors are below the tolerance " + percent(options.refine_tolerance) + ".";
    } else if (k + 1 >= most_steps) {
      stop_reason = "Stopped after " + std::to_string(most_steps) + " steps above the tolerance.";
    } else if (marks.elements.empty()) {
      stop_reason = room <= 0 ? "The node budget of " + std::to_string(options.max_nodes) +
                                    " nodes is reached; the estimates above are what it allows."
                              : "No element is left to refine outside the singular points.";
    }
    s.halved = stop_reason.empty() ? int(marks.elements.size()) : 0;
    steps.push_back(s);
    if (!stop_reason.empty()) break;
    // Halve the marked elements, from the last break of each segment back so
    // that the indices of the others stay valid.
    std::vector<std::pair<std::size_t, std::size_t>> halves;
    for (const std::size_t e : marks.elements) halves.push_back({elements[e].segment, elements[e].piece});
    std::sort(halves.begin(), halves.end(), [](const auto& a, const auto& b) { return a > b; });
    for (const auto& [segment, piece] : halves) {
      std::vector<double>& breaks = mesh.segments[segment].breaks;
      breaks.insert(breaks.begin() + std::ptrdiff_t(piece) + 1, 0.5 * (breaks[piece] + breaks[piece + 1]));
    }
  }

  // The user's directory: the refined mesh, the report and the summary.
  write_text(file_in(here, refined_file_name), text);
  const std::string table = step_table(steps, planar, resistive);
  const std::string singular = singular_text(points, steps.back(), resistive);
  const std::string closing = "\n" + stop_reason + "\nThe refined mesh is in " + refined_file_name +
                              " (" + std::to_string(steps.back().nodes) +
                              " nodes). To work on it: copy it to norvex.in and run ferrinl -1.\n";
  write_text(file_in(here, report_file_name), file_text(last_dir / report_file_name) + table + singular + closing);
  const std::string summary = file_text(last_dir / summary_file_name);
  write_text(file_in(here, summary_file_name), summary + table + singular + closing);
  if (!console) return;
  std::fputs("\n", stdout);
  std::fputs(summary.c_str(), stdout);
  std::fputs(table.c_str(), stdout);
  std::fputs(singular.c_str(), stdout);
  std::fputs(closing.c_str(), stdout);
}

}  // namespace

void refine_mesh(const RunOptions& options, const fs::path& directory, bool console, bool in_process) {
  try {
    refine_in_private_directory(options, directory, console, in_process);
  } catch (const fs::filesystem_error& e) {
    throw RunError("\nError: the mesh refinement could not use its temporary directory: " + std::string(e.what()) +
                   "\n");
  }
}
