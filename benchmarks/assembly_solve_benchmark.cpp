// Times every long stage of the solver on generated axisymmetric
// capacitive-resistive problems of growing size (a spherical electrode
// coated by a dielectric shell, half of the nodes on each), on one thread
// and on all threads, with the peak memory, and LAPACK's zgesv from OpenBLAS
// on a copy of the same system as the speed reference for the elimination.
//
//   ferrin_benchmark [NODES ...]     (default 500 1000 2000 4000)
//
// Thread counts: 1, 2 and all (OMP_NUM_THREADS, default every core). Per
// size and thread count: the assembly (with the row scaling), the
// elimination, the collocation evaluation, 1000 free points (shared out over
// the threads), one equipotential line and one field line (each evaluation's
// sum shared out). "same" tells whether the densities and node results of
// the run are bit for bit those of the one-thread run; at the smallest size
// the elimination is also checked against the plain loop. Peak memory is
// the highest resident size during the solver's stages of the size (the
// copies for the timed pairs below come afterwards), against the size of
// the system matrix. The elimination and zgesv are then timed in turn on
// copies of one system, three times, and the best time of each is shown.
// Sizes up to 1000 nodes are run three times, each stage showing its best.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <omp.h>
#include <unistd.h>

#include "benchmarks/resident_memory.h"
#include "solver/evaluation/field_at_point.h"
#include "solver/numerics/coefficient_kernels.h"
#include "solver/numerics/element_order.h"
#include "solver/evaluation/evaluate_collocation_nodes.h"
#include "solver/numerics/prepare_kernel_geometry.h"
#include "solver/numerics/solve_linear_system.h"
#include "solver/numerics/solve_linear_system_fast.h"
#include "solver/plots/field_probe.h"
#include "solver/plots/find_equipotential_start.h"
#include "solver/plots/plot_extent.h"
#include "solver/plots/trace_equipotential_line.h"
#include "solver/plots/trace_field_line.h"
#include "solver/plots/conductor_outlines.h"
#include "solver/plots/plot_field_line.h"
#include "solver/run/compute_boundary_geometry.h"
#include "solver/run/read_iteration_inputs.h"
#include "solver/base/run_error.h"
#include "solver/run/run_sequence.h"
#include "solver/run/run_state.h"
#include "solver/run/set_up_and_solve.h"

extern "C" {
void zgesv_(const int* n, const int* nrhs, std::complex<double>* a, const int* lda, int* ipiv, std::complex<double>* b,
            const int* ldb, int* info);
void openblas_set_num_threads(int threads);
char* openblas_get_corename(void);
char* openblas_get_config(void);
}

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const double pi = 4.0 * std::atan(1.0);
constexpr int free_points = 1000;

// Electrode: sphere of radius 1 at 100 V, centre 4 above the ground plane.
// Interface: concentric shell of radius 1.5, eps_r 4 and 1e12 Ohm.m inside,
// air of 1e10 Ohm.m outside, surface resistivity 1e14 Ohm, 50 Hz.
std::string coated_sphere_problem(int nodes) {
  const int electrode_elements = nodes / 2 - 1;
  const int shell_elements = nodes - nodes / 2 - 1;
  return "2 1 0 0.0 50.0\n2\n1 2\n"
         "0 1 100.0 0.0\n4 " + std::to_string(electrode_elements) + " 0.0 4.0 1.0 1.0 -90.0 90.0\n"
         "0 1 1.0 4.0 1e10 1e12\n4 " + std::to_string(shell_elements) + " 1e14 0.0 4.0 1.5 1.5 -90.0 90.0\n";
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }


// The stages of a solving run before the set-up.
void prepare(RunState& run, int nodes, int threads) {
  run.run_mode = -1.0;
  run.thread_count = threads;
  std::ofstream("norvex.in") << coated_sphere_problem(nodes);
  load_problem(run);
  read_iteration_inputs(run);
  compute_boundary_geometry(run);
}

struct Timing {
  double assembly = 0, elimination = 0, collocation = 0, points = 0, equipotential = 0, field_line = 0;
  std::size_t equipotential_points = 0, field_line_points = 0;
};

// Stage by stage, the shorter of two timings of the same work.
Timing fastest(const Timing& a, const Timing& b) {
  Timing t = a;
  t.assembly = std::min(a.assembly, b.assembly);
  t.elimination = std::min(a.elimination, b.elimination);
  t.collocation = std::min(a.collocation, b.collocation);
  t.points = std::min(a.points, b.points);
  t.equipotential = std::min(a.equipotential, b.equipotential);
  t.field_line = std::min(a.field_line, b.field_line);
  return t;
}

// Whole runs per size and thread count: small sizes are run three times and
// each stage shows its best time, since a stage of a second or less is easily
// slowed by whatever else the machine does; the large ones take long enough.
int runs_per_measure(int nodes) { return nodes <= 1000 ? 3 : 1; }

// Everything the run computed that a thread count could change.
std::vector<Complex> results_of(const RunState& run) {
  std::vector<Complex> all(run.charge_density.begin(), run.charge_density.end());
  for (const auto* a : {&run.node_potential, &run.node_er1, &run.node_ez1, &run.node_en1, &run.node_et1,
                        &run.node_er2, &run.node_ez2, &run.node_en2, &run.node_et2})
    all.insert(all.end(), a->begin(), a->end());
  return all;
}

bool same_bits(const std::vector<Complex>& a, const std::vector<Complex>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Complex)) == 0;
}

Timing run_stages(RunState& run, std::vector<Complex>& free_results) {
  Timing t;
  Clock::time_point start = Clock::now();
  assemble_and_scale(run);
  t.assembly = seconds_since(start);
  start = Clock::now();
  solve_scaled_system(run);
  t.elimination = seconds_since(start);
  start = Clock::now();
  evaluate_collocation_nodes(run, run.thread_count);
  t.collocation = seconds_since(start);

  // Free points in the air around the shell, shared out as the field along
  // lines shares its samples.
  free_results.assign(free_points, Complex{});
  start = Clock::now();
#pragma omp parallel num_threads(run.thread_count)
  {
    LocateTable scratch = make_locate_table();
#pragma omp for schedule(dynamic, 4)
    for (int i = 0; i < free_points; ++i) {
      const double angle = pi * (i + 0.5) / free_points - pi / 2.0;
      const double r = static_cast<double>(std::fabs(1.8 * std::cos(angle)));
      const double z = static_cast<double>(4.0 + 1.8 * std::sin(angle));
      free_results[std::size_t(i)] = field_at_point(run, r, z, scratch).ez1;
    }
  }
  t.points = seconds_since(start);

  LocateTable scratch = make_locate_table();
  const FieldProbe probe = [&](double r, double z) { return field_at_point(run, r, z, scratch, run.thread_count); };
  const ProblemModel& model = run.model;
  const NodeBox box = node_bounding_box(model, true);
  const double step = tracer_base_step(box, model.geometry);
  const SearchWindow window = default_search_window(model);
  const std::vector<ConductorOutline> conductors = conductor_outlines(model);
  start = Clock::now();
  const StartSearch search{0, true, 50.0, 0.05, 0.5 * pi, 10.0 * step};
  const EquipotentialStart begin = find_equipotential_start(probe, model, run.normal_angle, search, window);
  std::vector<PlanePoint> points;
  if (begin.found) {
    LineTrace trace;
    trace.start = begin.point;
    trace.start_direction = begin.direction;
    trace.step = step;
    trace.longest_step = longest_tracer_step(window);
    trace.point_limit = 2000;
    trace.theta = 0.5 * pi;
    trace.target = 50.0;
    trace.tolerance = 1e-4;
    trace.axisymmetric = true;
    trace.conductors = conductors;
    trace_equipotential_line(probe, trace, window, points);
  }
  t.equipotential = seconds_since(start);
  t.equipotential_points = points.size();
  start = Clock::now();
  const FieldLine line = trace_field_line(probe, PlanePoint{1.2, 4.0}, field_line_trace(model, conductors));
  t.field_line = seconds_since(start);
  t.field_line_points = line.points.size();
  return t;
}

// The scaled system of the problem as the solver holds it, and in LAPACK's
// column-major layout.
struct ColumnMajorSystem {
  int n = 0;
  std::vector<std::complex<double>> a, b;
  SystemMatrix scaled;  // row-major, as the elimination takes it
};

ColumnMajorSystem reference_system(int nodes, int threads) {
  RunState run;
  prepare(run, nodes, threads);
  assemble_and_scale(run);
  close_checked(run.report);
  ColumnMajorSystem s;
  s.scaled = run.system_matrix;
  s.n = run.model.last_node + 1;
  const std::size_t n = std::size_t(s.n);
  s.a.resize(n * n);
  s.b.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      const Complex v = run.system_matrix.at(int(i), int(j));
      s.a[j * n + i] = {v.re, v.im};
    }
    const Complex r = run.system_matrix.at(int(i), s.n);
    s.b[i] = {r.re, r.im};
  }
  return s;
}

double zgesv_seconds(const ColumnMajorSystem& s, int threads) {
  openblas_set_num_threads(threads);
  std::vector<std::complex<double>> a = s.a, b = s.b;
  std::vector<int> pivots(std::size_t(s.n));
  const int one = 1;
  int info = 0;
  const Clock::time_point start = Clock::now();
  zgesv_(&s.n, &one, a.data(), &s.n, pivots.data(), b.data(), &s.n, &info);
  const double seconds = seconds_since(start);
  if (info != 0) std::fprintf(stderr, "zgesv: info %d\n", info);
  return seconds;
}

// The elimination alone on a copy of the scaled system.
double elimination_seconds(const ColumnMajorSystem& s, int threads) {
  SystemMatrix a = s.scaled;
  std::vector<Complex> x(std::size_t(s.n + 4));
  const Clock::time_point start = Clock::now();
  solve_linear_system_fast(a, x, s.n - 1, threads);
  return seconds_since(start);
}

// The plain loop on the smallest system, against the run's densities.
bool plain_loop_agrees(int nodes, const std::vector<Complex>& densities) {
  RunState run;
  prepare(run, nodes, 0);
  assemble_and_scale(run);
  close_checked(run.report);
  std::vector<Complex> x(densities.size());
  solve_linear_system(run.system_matrix, x, run.model.last_node);
  return std::memcmp(x.data(), densities.data(), std::size_t(run.model.last_node + 1) * sizeof(Complex)) == 0;
}

// The cost of the row kernel on one thread, over every pair of a node and
// an element of a problem of `nodes` nodes, as the assembly meets them (one
// row per node): ns per element and per Gauss point evaluated (16 on
// elements near the point, 8 on those four or more lengths away, 4 on
// straight elements and circular arcs farther still).
void print_kernel_costs(int nodes) {
  RunState run;
  prepare(run, nodes, 1);
  prepare_kernel_geometry(run.model);
  prepare_element_rules(run.model, run.tables);
  const ProblemModel& m = run.model;
  long calls = 0, points = 0;
  for (int j = 0; j <= m.last_node; ++j)
    for_each_element(m, [&](int p, int) {
      const ElementRule& rule = run.tables.element_rules[std::size_t(p)];
      const double dr = m.node_r[j] - rule.centre_r, dz = m.node_z[j] - rule.centre_z;
      ++calls;
      const double distance2 = dr * dr + dz * dz;
      points += distance2 >= rule.farthest_reach2             ? farthest_point_count
                : distance2 >= 16.0 * rule.length * rule.length ? far_point_count
                                                                : gauss_point_count;
    });
  double sink = 0.0;
  const std::vector<RowElement> elements = row_elements(m);
  std::vector<ElementCoefficients> row(elements.size());
  const auto time_kernel = [&](const char* name, KernelSet set) {
    const Clock::time_point start = Clock::now();
    for (int j = 0; j <= m.last_node; ++j) {
      element_row(m, m.node_r[j], m.node_z[j], elements, run.tables, set, row);
      sink += row[std::size_t(j) % row.size()].field.a_e + row[std::size_t(j) % row.size()].potential.c_s;
    }
    const double ns = seconds_since(start) * 1e9;
    std::printf("  %-22s %8.1f ns per element  %6.2f ns per Gauss point\n", name, ns / double(calls),
                ns / double(points));
  };
  std::printf("\nrow kernel, %d nodes, one thread (%ld elements at a node, %.1f Gauss points per element on average):\n",
              m.last_node + 1, calls, double(points) / double(calls));
  time_kernel("potential", KernelSet::potential);
  time_kernel("field", KernelSet::field);
  time_kernel("potential and field", KernelSet::both);
  if (!std::isfinite(sink)) std::printf("(a kernel gave a value that is not finite)\n");
  close_checked(run.report);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {500, 1000, 2000, 4000};
  const int all_threads = omp_get_max_threads();

  const fs::path previous = fs::current_path();
  const fs::path scratch = fs::temp_directory_path() / ("ferrin_benchmark_" + std::to_string(::getpid()));
  fs::create_directories(scratch);
  fs::current_path(scratch);

  // The kernel OpenBLAS picked for this processor (OPENBLAS_CORETYPE picks another).
  std::printf("OpenBLAS core: %s; configuration: %s\n", openblas_get_corename(), openblas_get_config());
  std::printf("Times in seconds; zgesv: OpenBLAS on a copy of the same system, same thread count;\n"
              "ratio: elimination / zgesv; same: densities and node results bit for bit those of 1 thread.\n\n");
  std::printf("%6s %4s %9s %9s %8s %6s %9s %9s %9s %9s %5s %9s %9s\n", "nodes", "thr", "assembly", "elimin.",
              "zgesv", "ratio", "colloc.", "1000 pts", "equipot.", "fieldln", "same", "peak MiB", "matrix MiB");
  int status = 0;
  try {
    bool first_size = true;
    for (const int nodes : sizes) {
      if (nodes < 8) continue;
      std::vector<Complex> one_thread_results, one_thread_points, one_thread_densities;
      std::vector<int> thread_counts = {1, 2, all_threads};
      if (all_threads <= 2) thread_counts.resize(std::size_t(all_threads));
      const std::size_t runs = thread_counts.size();
      std::vector<Timing> timing(runs);
      std::vector<bool> same(runs, true);
      int node_count = 0;
      double matrix_mib = 0.0;
      reset_peak_resident();
      for (std::size_t k = 0; k < runs; ++k) {
        for (int again = 1; again < runs_per_measure(nodes); ++again) {
          RunState repeat;
          prepare(repeat, nodes, thread_counts[k]);
          std::vector<Complex> ignored_points;
          const Timing t = run_stages(repeat, ignored_points);
          timing[k] = again == 1 ? t : fastest(timing[k], t);
          close_checked(repeat.report);
        }
        RunState run;
        prepare(run, nodes, thread_counts[k]);
        std::vector<Complex> point_results;
        const Timing measured = run_stages(run, point_results);
        timing[k] = runs_per_measure(nodes) > 1 ? fastest(timing[k], measured) : measured;
        node_count = run.model.last_node + 1;
        matrix_mib = double(run.system_matrix.entries.size()) * sizeof(Complex) / (1024.0 * 1024.0);
        const std::vector<Complex> results = results_of(run);
        if (k == 0) {
          one_thread_results = results;
          one_thread_points = point_results;
          one_thread_densities = run.charge_density;
        } else {
          same[k] = same_bits(results, one_thread_results) && same_bits(point_results, one_thread_points);
        }
        close_checked(run.report);
      }
      const double peak = peak_resident_mib();
      // After the peak is taken: the check builds a second system.
      if (first_size && !plain_loop_agrees(nodes, one_thread_densities)) {
        std::printf("(the fast elimination differs from the plain loop at %d nodes)\n", node_count);
        status = 1;
      }
      // The elimination and zgesv, the pair run three times on copies of
      // the same system (after the memory peak is taken): the best of each,
      // so that a moment of a busy machine does not decide the ratio.
      const ColumnMajorSystem reference = reference_system(nodes, all_threads);
      for (std::size_t k = 0; k < runs; ++k) {
        const int threads = thread_counts[k];
        double lapack = zgesv_seconds(reference, threads);
        for (int repeat = 1; repeat < 3; ++repeat) {
          timing[k].elimination = std::min(timing[k].elimination, elimination_seconds(reference, threads));
          lapack = std::min(lapack, zgesv_seconds(reference, threads));
        }
        const Timing& t = timing[k];
        std::printf("%6d %4d %9.3f %9.3f %8.3f %6.2f %9.3f %9.3f %9.3f %9.3f %5s %9.1f %9.1f\n", node_count, threads,
                    t.assembly, t.elimination, lapack, t.elimination / lapack, t.collocation, t.points,
                    t.equipotential, t.field_line, same[k] ? "yes" : "NO", peak, matrix_mib);
        std::fflush(stdout);
        if (!same[k]) status = 1;
      }
      first_size = false;
    }
    print_kernel_costs(std::min(sizes.back(), 2000));
  } catch (const RunError& e) {
    std::fputs(e.what(), stderr);
    status = 1;
  }
  fs::current_path(previous);
  std::error_code ignored;
  fs::remove_all(scratch, ignored);
  return status;
}
