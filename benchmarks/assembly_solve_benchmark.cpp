// Times the assembly and the linear solve of the dense system on generated
// axisymmetric capacitive-resistive problems of growing size: a spherical
// electrode coated by a dielectric shell, half of the nodes on each.
//
//   ferrin_benchmark [NODES ...]     (default 250 500 1000 2000)
//
// Each problem is written as "norvex.in" into a scratch directory and read
// by the solver's own reader; the stages before the set-up run as in a
// solving run. The electrode charge is printed as a check that every size
// solved the same problem.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "solver/problem/read_problem.h"
#include "solver/run/compute_boundary_geometry.h"
#include "solver/run/element_charge.h"
#include "solver/run/read_iteration_inputs.h"
#include "solver/run/run_error.h"
#include "solver/run/run_state.h"
#include "solver/run/set_up_and_solve.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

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

void create_result_arrays(RunState& run) {
  const std::size_t n = std::size_t(run.model.last_node + 5);
  run.accumulated_charge.assign(n, Complex{});
  run.normal_angle.assign(n, 0.0f);
  run.element_half_area.assign(n, 0.0f);
  run.element_surface_resistance.assign(n, 0.0f);
  run.external_rhs.assign(n, Complex{});
  run.charge_density.assign(n, Complex{});
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Timing {
  int nodes = 0;
  double assembly = 0.0;  // s
  double solve = 0.0;     // s
  Complex electrode_charge;  // pC
};

Timing run_one(int nodes) {
  RunState run;
  run.run_mode = -1.0f;
  {
    std::ofstream problem("norvex.in");
    problem << coated_sphere_problem(nodes);
  }
  read_problem(run.model, double(run.run_mode));
  resize_after_reading(run.model);
  create_result_arrays(run);
  run.report = open_for_writing(report_file_name, "a");
  read_iteration_inputs(run);
  compute_boundary_geometry(run);

  Timing t;
  t.nodes = run.model.last_node + 1;
  const Clock::time_point start = Clock::now();
  assemble_and_scale(run);
  t.assembly = seconds_since(start);
  const Clock::time_point solve_start = Clock::now();
  solve_scaled_system(run);
  t.solve = seconds_since(solve_start);

  Complex q{};
  for (int e = run.model.boundary_node_range[0]; e <= run.model.boundary_node_range[1]; ++e)
    q = complex_add(q, element_charge(run.model, run.charge_density, run.tables, e));
  t.electrode_charge = complex_scale(q, 8.852);
  close_report(run);
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {250, 500, 1000, 2000};

  const fs::path previous = fs::current_path();
  const fs::path scratch = fs::temp_directory_path() / ("ferrin_benchmark_" + std::to_string(::getpid()));
  fs::create_directories(scratch);
  fs::current_path(scratch);

  std::printf("%8s %14s %14s %14s   %s\n", "nodes", "assembly [s]", "solve [s]", "total [s]", "electrode charge [pC]");
  int status = 0;
  try {
    for (const int n : sizes) {
      if (n < 4) continue;
      const Timing t = run_one(n);
      std::printf("%8d %14.3f %14.3f %14.3f   %.4f %+.4fj\n", t.nodes, t.assembly, t.solve, t.assembly + t.solve,
                  double(t.electrode_charge.re), double(t.electrode_charge.im));
      std::fflush(stdout);
    }
  } catch (const RunError& e) {
    std::fputs(e.what(), stderr);
    status = 1;
  }
  fs::current_path(previous);
  fs::remove_all(scratch);
  return status;
}
