// Times the whole solve of the sphere above the plane (d.c., a real system)
// at growing sizes, dense and compressed side by side, with the peak memory
// and the highest stress against the image series, and OpenBLAS's dgesv on
// a copy of the dense system as the speed reference for the elimination.
// With --resistive, the same sphere with a resistive coating in a 50 Hz
// capacitive-resistive field (a complex system), zgesv the reference.
//
//   large_problem_benchmark [--threads T] [--dense-up-to N] [--resistive] [NODES ...]
//                           (default sizes 1000 2000 4000 8000)
//
// Per size and solver: the set-up (assembly or compression), the solve
// (elimination or iteration), the collocation evaluation (after the
// compressed solve with its far field in low rank, as a run evaluates it;
// after the dense solve element by element), the peak resident
// memory during them, the iterations and compression ratio of the
// compressed solve, and the relative error of the highest stress against
// the image series of the sphere (radius 1 m, centre 2 m above the plane,
// 100 V). The coated sphere has half its nodes on the metal and half on a
// coating 0.2 m thick of relative permittivity 4 and 1e8 Ohm m (the
// conduction and displacement currents about equal at 50 Hz) with a
// surface resistivity of 1e11 Ohm; its stress column is the highest
// stress's relative difference from the dense solve's of the same size.
// The dense solver runs up to --dense-up-to nodes (default 8000),
// dgesv (zgesv) up to the same size. The OpenBLAS kernel (core name and
// configuration) is printed first; OPENBLAS_CORETYPE chooses another.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "benchmarks/resident_memory.h"
#include "solver/evaluation/evaluate_collocation_nodes.h"
#include "solver/run/compute_boundary_geometry.h"
#include "solver/run/read_iteration_inputs.h"
#include "solver/run/run_sequence.h"
#include "solver/run/run_state.h"
#include "solver/run/set_up_and_solve.h"

extern "C" {
void dgesv_(const int* n, const int* nrhs, double* a, const int* lda, int* ipiv, double* b, const int* ldb, int* info);
void zgesv_(const int* n, const int* nrhs, double* a, const int* lda, int* ipiv, double* b, const int* ldb, int* info);
void openblas_set_num_threads(int threads);
char* openblas_get_corename(void);
char* openblas_get_config(void);
}

namespace {

using Clock = std::chrono::steady_clock;
double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }


// The field at the sphere's lowest point from the image series: the charge
// V a at the centre and its Kelvin images in the sphere of the plane's
// images, each with its mirror image below the plane.
double image_series_stress(double a, double h, double v) {
  double q = v * a, d = 0.0, field = 0.0;  // q over 4 pi eps0, d below the centre
  for (int k = 0; k < 200 && q > 1e-30 * v * a; ++k) {
    field += q / ((a - d) * (a - d)) + q / ((2.0 * h - a - d) * (2.0 * h - a - d));
    q *= a / (2.0 * h - d);
    d = a * a / (2.0 * h - d);
  }
  return field;
}

struct Result {
  double setup = 0, solve = 0, collocation = 0, peak_mib = 0, stress_error = 0, highest = 0;
  int iterations = 0;
  double ratio = 0;
};

// The problem of the size: the bare sphere, or the coated one.
void write_problem(int nodes, bool resistive) {
  if (!resistive) {
    std::ofstream("norvex.in") << "0 1 0 0.0\n1\n1\n0 1 100.0\n4 " << nodes - 1 << " 0.0 2.0 1.0 1.0 -90.0 90.0\n";
    std::ofstream("fnam.in") << "b1s1 b1s2\n";
    return;
  }
  const int metal = nodes / 2, coating = nodes - metal;
  std::ofstream("norvex.in") << "2 1 0 0.0 50\n2\n1 2\n0 1 100.0 0.0\n4 " << metal - 1
                             << " 0.0 2.0 1.0 1.0 -90.0 90.0\n0 1 1.0 4.0 1e25 1e8\n4 " << coating - 1
                             << " 1e11 0.0 2.0 1.2 1.2 -90.0 90.0\n";
  std::ofstream("fnam.in") << "b1s1 b1s2\nb2s1 b2s2\n";
}

Result run_once(int nodes, SolverChoice solver, int threads, bool resistive) {
  write_problem(nodes, resistive);
  RunState run;
  run.run_mode = -1.0;
  run.thread_count = threads;
  run.options.solver = solver;
  load_problem(run);
  read_iteration_inputs(run);
  compute_boundary_geometry(run);
  reset_peak_resident();
  Result r;
  auto start = Clock::now();
  if (solver == SolverChoice::dense) {
    assemble_and_scale(run);
    r.setup = seconds_since(start);
    start = Clock::now();
    solve_scaled_system(run);
    r.solve = seconds_since(start);
  } else {
    set_up_and_solve(run);
    r.setup = seconds_since(start);  // compression and iteration together
    r.iterations = run.compressed_solve.iterations;
    r.ratio = run.compressed_solve.compression_ratio;
  }
  run.system_matrix = {};
  start = Clock::now();
  evaluate_collocation_nodes(run, threads);
  r.collocation = seconds_since(start);
  r.peak_mib = peak_resident_mib();
  // The real field of the d.c. sphere; the magnitudes of the phasors of
  // the a.c. one.
  double highest = 0.0;
  for (int n = 0; n <= run.model.last_node; ++n)
    highest = std::max(highest, resistive ? std::hypot(complex_abs(run.node_er1[n]), complex_abs(run.node_ez1[n]))
                                          : std::hypot(run.node_er1[n].re, run.node_ez1[n].re));
  const double reference = image_series_stress(1.0, 2.0, 100.0);
  r.highest = highest;
  r.stress_error = (highest - reference) / reference;
  close_checked(run.report);
  return r;
}

// dgesv (zgesv for a complex system) on the scaled dense system of the
// size, best of two.
double gesv_seconds(int nodes, int threads, bool resistive) {
  write_problem(nodes, resistive);
  RunState run;
  run.run_mode = -1.0;
  run.thread_count = threads;
  load_problem(run);
  read_iteration_inputs(run);
  compute_boundary_geometry(run);
  assemble_and_scale(run);
  const int n = run.model.last_node + 1;
  const std::size_t count = std::size_t(n);
  // Column-major, two doubles a value for zgesv.
  const bool complex_system = !run.system_matrix.is_real();
  const std::size_t parts = complex_system ? 2 : 1;
  std::vector<double> a(parts * count * count, 0.0), b(parts * count, 0.0);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const Complex v = run.system_matrix.value(i, j);
      const std::size_t at = parts * (std::size_t(j) * count + std::size_t(i));
      a[at] = v.re;
      if (complex_system) a[at + 1] = v.im;
    }
    const Complex v = run.system_matrix.value(i, n);
    b[parts * std::size_t(i)] = v.re;
    if (complex_system) b[parts * std::size_t(i) + 1] = v.im;
  }
  close_checked(run.report);
  run.system_matrix = {};
  openblas_set_num_threads(threads);
  double best = 1e300;
  for (int turn = 0; turn < 2; ++turn) {
    std::vector<double> ac = a, bc = b;
    std::vector<int> pivots(count, 0);
    const int one = 1;
    int info = 0;
    const auto start = Clock::now();
    if (complex_system)
      zgesv_(&n, &one, ac.data(), &n, pivots.data(), bc.data(), &n, &info);
    else
      dgesv_(&n, &one, ac.data(), &n, pivots.data(), bc.data(), &n, &info);
    best = std::min(best, seconds_since(start));
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  int threads = 1, dense_up_to = 8000;
  bool resistive = false;
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc)
      threads = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--dense-up-to") == 0 && i + 1 < argc)
      dense_up_to = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--resistive") == 0)
      resistive = true;
    else
      sizes.push_back(std::atoi(argv[i]));
  }
  if (sizes.empty()) sizes = {1000, 2000, 4000, 8000};
  std::printf("OpenBLAS core: %s; configuration: %s\n", openblas_get_corename(), openblas_get_config());
  std::printf("Threads: %d (0: every core). %s\n", threads,
              resistive ? "Coated sphere above the plane, 50 Hz capacitive-resistive (complex system); "
                          "stress: difference from the dense solve."
                        : "Sphere above the plane, d.c. (real system); stress: error against the image series.");
  const auto dir = std::filesystem::temp_directory_path() / ("ferrin_large_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  std::printf("%8s %-10s %9s %9s %9s %9s %10s %6s %8s %11s\n", "nodes", "solver", "set-up s", "solve s",
              "colloc s", resistive ? "zgesv s" : "dgesv s", "peak MiB", "iters", "ratio", "stress err");
  for (const int nodes : sizes) {
    double dense_highest = 0.0;
    for (const SolverChoice solver : {SolverChoice::dense, SolverChoice::compressed}) {
      if (solver == SolverChoice::dense && nodes > dense_up_to) continue;
      const Result r = run_once(nodes, solver, threads, resistive);
      const double reference = solver == SolverChoice::dense ? gesv_seconds(nodes, threads, resistive) : 0.0;
      if (solver == SolverChoice::dense) dense_highest = r.highest;
      const double stress = !resistive ? r.stress_error
                            : dense_highest > 0.0 ? (r.highest - dense_highest) / dense_highest
                                                  : std::nan("");
      std::printf("%8d %-10s %9.3f %9.3f %9.3f %9.3f %10.0f %6d %8.1f %11.2e\n", nodes, solver_choice_word(solver),
                  r.setup, r.solve, r.collocation, reference, r.peak_mib, r.iterations, r.ratio, stress);
      std::fflush(stdout);
    }
  }
  std::filesystem::current_path(std::filesystem::temp_directory_path());
  std::filesystem::remove_all(dir);
  return 0;
}
