#include "solver/run/set_up_and_solve.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "solver/base/physical_constants.h"
#include "solver/base/worker_threads.h"
#include "solver/numerics/assemble_system.h"
#include "solver/numerics/assemble_zero_normal_field.h"
#include "solver/numerics/prepare_kernel_geometry.h"
#include "solver/numerics/solve_linear_system.h"
#include "solver/numerics/coefficient_kernels.h"
#include "solver/numerics/solve_linear_system_fast.h"
#include "solver/numerics/solve_real_linear_system.h"
#include "solver/numerics/solve_real_linear_system_fast.h"
#include "solver/run/create_system_matrix.h"
#include "solver/run/read_accumulated_charges.h"
#include "solver/base/read_numbers.h"
#include "solver/base/run_error.h"
#include "solver/run/row_failure_messages.h"
#include "solver/run/run_mode.h"
#include "solver/run/solve_compressed_system.h"

namespace {

// The permittivity of free space as the whole system uses it (F/m).
constexpr const char* initial_charge_file_name = "v_norvex.ain";
constexpr const char* no_solution_text = "\n Sorry ! No Solution Possible ! \n ";


// Complex permittivity eps0 eps_r - j / (2 pi f rho) of one side, each part
// rounded to double.
Complex admittivity(double relative_permittivity, double frequency, double resistivity) {
  const double eps = static_cast<double>(double(eps0) * double(relative_permittivity));
  // Dividing by 2 pi f turns conduction into a quantity in F/m that can stand beside eps. With f =
  // 50 and rho = 1e12 it is 1 / 3.14e14, about 3.2e-15, small against the 8.9e-12 of eps0.
  const double g = static_cast<double>(1.0 / (2.0 * pi * frequency * double(resistivity)));
  return complex_make(eps, -double(g));
}

// Node area of node n of boundary b: the half areas of the elements that meet there.
double node_area(const ProblemModel& m, std::span<const double> half_area, int b, int n) {
  // Element n starts at node n, so node n lies between elements n - 1 and n. On an open boundary
  // with nodes 4 to 7, node 4 has only element 4 and node 7 only element 6. If the boundary is
  // closed, element 7 leads back to node 4, whose area is then half_area[7] + half_area[4].
  const int first = boundary_first_node(m, b), last = boundary_last_node(m, b);
  const bool closed = boundary_is_closed(m, b);
  const int p = (closed && n == first) ? last : n - 1;
  if (!closed && n == first) return half_area[n];
  if (!closed && n == last) return half_area[p];
  return double(half_area[p]) + double(half_area[n]);
}

// The failure of a solving run: the console message, then the reason on the
// error stream, exit status 1; nothing of the run's results is written.
[[noreturn]] void no_solution(const std::string& reason) {
  // Flushed before the throw, so that this text is out before a handler can write the reason.
  std::fputs(no_solution_text, stdout);
  std::fflush(stdout);
  throw RunError("\n" + reason + "\n");
}

// Writes the right-hand side of row n: the value into column c of a complex
// system, its real and imaginary parts into columns c and c + 1 of a real one.
void set_right_hand_side(SystemMatrix& a, int n, int c, Complex value) {
  if (a.is_real()) {
    a.real_at(n, c) = value.re;
    a.real_at(n, c + 1) = value.im;
  } else {
    a.at(n, c) = value;
  }
}

// The interface rows state the density itself plus the rest: 1 on their diagonal.
void add_diagonal(RunState& run) {
  const ProblemModel& m = run.model;
  for (int b = 0; b <= m.last_boundary; ++b)
    if (m.boundary_type[b] == BoundaryKind::interface)
      for (int n = boundary_first_node(m, b); n <= boundary_last_node(m, b); ++n) run.system_matrix.add_real(n, n, 1.0);
}

// The right-hand side of every row (without accumulated charges).
std::vector<Complex> right_hand_sides(const RunState& run) {
  const ProblemModel& m = run.model;
  std::vector<Complex> rhs(std::size_t(m.last_node + 1), Complex{});
  const double e0 = m.external_field;
  const double f = m.frequency;
  for (int b = 0; b <= m.last_boundary; ++b) {
    const int first = boundary_first_node(m, b), last = boundary_last_node(m, b);
    for (int n = first; n <= last; ++n) {
      Complex value{};
      if (m.boundary_type[b] == BoundaryKind::known_potential) {
        // The total potential is the charges' potential plus -E0 z.
        value = complex_add_real(m.known_potential[b], e0 * double(m.node_z[n]));
      } else if (m.boundary_type[b] == BoundaryKind::floating) {
        if (n != last) value = complex_make(e0 * (double(m.node_z[n + 1]) - double(m.node_z[n])), 0.0);
      } else if (m.boundary_type[b] == BoundaryKind::interface && std::fabs(e0) > 0.0) {
        // The node's own resistivities, as in the node's row of the assembly.
        // Under the zero-normal-field condition the row states q + 2 En of
        // the charges; the total normal field on side 1 then vanishes with
        // the external field's normal component on the right, -2 E0 sin n,
        // whatever the materials (the limit of a side 2 that admits no flux).
        Complex k = complex_make(-2.0, 0.0);
        if (run.settings.null_condition != 1) {
          const Complex y1 = admittivity(m.permittivity1[b], f, m.vol_rho1[n]);
          const Complex y2 = admittivity(m.permittivity2[b], f, m.vol_rho2[n]);
          k = complex_scale(complex_div(complex_sub(y2, y1), complex_add(y2, y1)), 2.0);
        }
        value = complex_add(complex_scale(k, std::sin(double(run.normal_angle[n])) * e0), run.external_rhs[n]);
      }
      rhs[std::size_t(n)] = value;
    }
  }
  return rhs;
}

// Fills accumulated_charge from the driver's file when asked to; otherwise the zeros set by
// assemble_and_scale stay. It also sets initial_charge_flag, which the caller tests next to decide
// whether the charges enter the system.
void read_driver_charges(RunState& run) {
  IterationSettings& s = run.settings;
  {
    TextFile file = open_for_reading(file_in(run.directory, initial_charge_file_name));
    s.initial_charge_flag = require_int(file, "the initial-charge flag");
  }
  if (s.initial_charge_flag == 0 && s.charge_iterate == 0 && file_opens(file_in(run.directory, accumulated_charge_file_name))) {
    // A stale file of an earlier series must not be taken up by a later one.
    std::error_code ignored;
    // A file that cannot be removed does not stop the run; the error code overload keeps the
    // failure from throwing.
    std::filesystem::remove(file_in(run.directory, accumulated_charge_file_name), ignored);
  }
  if (s.initial_charge_flag == 1 || s.charge_pass == 1)
    read_accumulated_charges(file_in(run.directory, accumulated_charge_file_name), run.model.last_node, run.accumulated_charge);
}

void add_accumulated_charges(RunState& run, std::span<Complex> rhs) {
  const ProblemModel& m = run.model;
  std::FILE* out = run.report.get();
  for (int b = 0; b <= m.last_boundary; ++b) {
    if (m.boundary_type[b] != BoundaryKind::interface) continue;
    std::fputs("\n##\t Accumulated charge densities on dielectric boundaries\t##\n\n", out);
    int on_line = 0;
    for (int n = boundary_first_node(m, b); n <= boundary_last_node(m, b); ++n) {
      const Complex y1 = admittivity(m.permittivity1[b], m.frequency, m.vol_rho1[n]);
      const Complex y2 = admittivity(m.permittivity2[b], m.frequency, m.vol_rho2[n]);
      const Complex k2 = complex_div(complex_make(2.0, 0.0), complex_add(y2, y1));
      const double area = node_area(m, run.element_half_area, b, n);
      rhs[std::size_t(n)] =
          complex_add(rhs[std::size_t(n)], complex_div_real(complex_mul(k2, run.accumulated_charge[n]), area));
      const double sigma = static_cast<double>(double(run.accumulated_charge[n].re) / area);
      std::fprintf(out, "Node =  %4d\tSigma =   ", n);
      std::fprintf(out, "%e\t", double(sigma) / double(eps0));
      if (++on_line == 2) {
        std::fputs("\n", out);
        on_line = 0;
      }
    }
  }
}

// The right-hand sides with the driver's accumulated charges (read here).
std::vector<Complex> right_hand_sides_with_charges(RunState& run) {
  const ProblemModel& m = run.model;
  std::vector<Complex> rhs = right_hand_sides(run);
  for (int n = 0; n <= m.last_node + 1; ++n) run.accumulated_charge[n] = Complex{};
  if (is_driver_mode(run.run_mode)) read_driver_charges(run);
  if (run.settings.initial_charge_flag == 1 || run.settings.charge_iterate == 1) add_accumulated_charges(run, rhs);
  return rhs;
}

bool finite(Complex v) { return std::isfinite(v.re) && std::isfinite(v.im); }

// What keeps a row from being scaled; such a row would spread infinities
// through the whole elimination.
enum class RowFault { none, not_finite, zero_row, zero_diagonal };

// Row n's fault: a value that is not finite (right-hand sides included),
// else coefficients that are all zero, else a zero diagonal.
RowFault row_fault(const SystemMatrix& a, int n, int last_node) {
  bool zero_row = true;
  if (a.is_real()) {
    const std::span<const double> row = a.real_row(n);
    for (int q = 0; q <= last_node + 2; ++q) {
      if (!std::isfinite(row[q])) return RowFault::not_finite;
      if (q <= last_node && row[q] != 0.0) zero_row = false;
    }
  } else {
    for (int q = 0; q <= last_node + 1; ++q) {
      const Complex v = a.at(n, q);
      if (!finite(v)) return RowFault::not_finite;
      if (q <= last_node && (v.re != 0.0 || v.im != 0.0)) zero_row = false;
    }
  }
  if (zero_row) return RowFault::zero_row;
  return complex_abs(a.value(n, n)) == 0.0 ? RowFault::zero_diagonal : RowFault::none;
}

// Divides row n by its diagonal: its condition then reads 1 at its own node.
void scale_row(SystemMatrix& a, int n, int last_node) {
  const int c = last_node + 1;
  if (a.is_real()) {
    // The reciprocal as complex_div forms it, so that a system whose
    // imaginary parts are zero scales to the same digits either way.
    const double v = a.real_at(n, n);
    const double f = v / (v * v);
    const std::span<double> row = a.real_row(n);
    for (int q = 0; q <= c + 1; ++q) row[q] = row[q] * f;
    return;
  }
  const Complex f = complex_div(complex_make(1.0, 0.0), a.at(n, n));
  for (int q = 0; q <= c; ++q) a.at(n, q) = complex_mul(a.at(n, q), f);
}

// Checks every row and scales it, the rows shared out among the threads (a
// serial pass over a large matrix took a quarter of its set-up on all
// cores); a system with a faulty row is refused, naming the first such node.
void check_and_scale_rows(RunState& run, [[maybe_unused]] int threads) {
  const ProblemModel& m = run.model;
  SystemMatrix& a = run.system_matrix;
  std::vector<RowFault> faults(std::size_t(m.last_node + 1), RowFault::none);
#pragma omp parallel for schedule(static, 16) num_threads(threads)
  for (int n = 0; n <= m.last_node; ++n) {
    faults[std::size_t(n)] = row_fault(a, n, m.last_node);
    if (faults[std::size_t(n)] == RowFault::none) scale_row(a, n, m.last_node);
  }
  for (int n = 0; n <= m.last_node; ++n) {
    switch (faults[std::size_t(n)]) {
      case RowFault::none: break;
      case RowFault::not_finite: no_solution(not_finite_row_message(m, n));
      case RowFault::zero_row: no_solution(zero_row_message(m, n));
      case RowFault::zero_diagonal: no_solution(zero_diagonal_message(m, n));
    }
  }
}

void create_arrays(RunState& run) {
  const std::size_t n = std::size_t(run.model.last_node + 5);
  run.external_rhs.assign(n, Complex{});
  run.system_matrix = create_system_matrix(run.model.last_node, system_arithmetic(run));
}

// Right-hand sides of a real system: the imaginary parts' column only where
// one of them is not zero (an a.c. field with several phases).
int right_hand_side_columns(const SystemMatrix& a, int last_node) {
  for (int n = 0; n <= last_node; ++n)
    if (a.real_at(n, last_node + 2) != 0.0) return 2;
  return 1;
}

}  // namespace

SystemArithmetic system_arithmetic(const RunState& run) {
  const ProblemModel& m = run.model;
  const IterationSettings& s = run.settings;
  // The zero-normal-field rows hold no material data, and the conductor
  // rows none either: every coefficient is real, whatever the resistivities
  // (complex potentials and charges go as the right-hand side's columns).
  if (s.null_condition == 1) return SystemArithmetic::real;
  if (m.field_type == FieldType::ac_resistive) return SystemArithmetic::complex;
  // The driver's resistivities make the conduction terms matter.
  if ((s.vol_iterate == 1 && s.vol_pass == 2) || (s.sur_iterate == 1 && s.sur_pass == 2) ||
      s.sur_point_file_flag == 1)
    return SystemArithmetic::complex;
  for (int b = 0; b <= m.last_boundary; ++b) {
    if (m.boundary_type[b] != BoundaryKind::interface) continue;
    for (int n = boundary_first_node(m, b); n <= boundary_last_node(m, b); ++n)
      if (m.vol_rho1[n] != insulating_resistivity || m.vol_rho2[n] != insulating_resistivity)
        return SystemArithmetic::complex;
    for (int e = boundary_first_node(m, b); e <= boundary_last_element(m, b); ++e)
      if (m.sur_rho[e] != insulating_resistivity) return SystemArithmetic::complex;
  }
  return SystemArithmetic::real;
}

SystemArithmetic system_arithmetic_bound(const ProblemModel& m) {
  return m.field_type == FieldType::ac_resistive ? SystemArithmetic::complex : SystemArithmetic::real;
}

void assemble_and_scale(RunState& run) {
  ProblemModel& m = run.model;
  prepare_kernel_geometry(m);
  prepare_element_rules(m, run.tables);
  create_arrays(run);
  const InterfaceArrays interfaces{run.normal_angle, run.element_half_area, run.element_surface_resistance};
  if (run.settings.null_condition == 1)
    assemble_zero_normal_field(m, interfaces, m.external_field, m.frequency, run.tables, run.system_matrix,
                               run.external_rhs, run.thread_count);
  else
    assemble_system(m, interfaces, m.external_field, m.frequency, run.tables, run.system_matrix, run.external_rhs,
                    run.thread_count);
  add_diagonal(run);
  const std::vector<Complex> rhs = right_hand_sides_with_charges(run);
  for (int n = 0; n <= m.last_node; ++n) set_right_hand_side(run.system_matrix, n, m.last_node + 1, rhs[std::size_t(n)]);

  check_and_scale_rows(run, worker_threads(run.thread_count));
}

void solve_scaled_system(RunState& run) {
  const ProblemModel& m = run.model;
  run.charge_density.assign(std::size_t(m.last_node + 5), Complex{});
  const LinearSolveOutcome outcome =
      run.system_matrix.is_real()
          ? solve_real_linear_system_fast(run.system_matrix, run.charge_density, m.last_node,
                                          right_hand_side_columns(run.system_matrix, m.last_node), run.thread_count)
          : solve_linear_system_fast(run.system_matrix, run.charge_density, m.last_node, run.thread_count);
  if (outcome.solved) return;
  if (outcome.first_singular_column >= 0)
    no_solution("The equations do not fix the charge density of " + node_text(m, outcome.first_singular_column) +
                ": the conditions of the nodes depend on each other (for example two nodes at one place).");
  std::string modulus(32, '\0');
  const int length = std::snprintf(modulus.data(), modulus.size(), "%g", double(outcome.last_pivot_modulus));
  modulus.resize(length > 0 ? std::size_t(length) : 0);
  no_solution("The system is singular: its last pivot has the modulus " + modulus +
              ", below 1e-8.");
}

bool uses_compressed_solver(const RunState& run) {
  switch (run.options.solver) {
    case SolverChoice::dense: return false;
    case SolverChoice::compressed: return true;
    case SolverChoice::automatic: break;
  }
  return run.model.last_node + 1 >= compressed_solver_nodes;
}

void check_solve_fits(const ProblemModel& model, SolverChoice solver) {
  const SystemArithmetic bound = system_arithmetic_bound(model);
  const bool compressed = solver == SolverChoice::compressed ||
                          (solver == SolverChoice::automatic && model.last_node + 1 >= compressed_solver_nodes);
  if (compressed)
    check_compressed_system_fits(model.last_node, compressed_solve_bytes(model.last_node, bound));
  else
    check_system_fits(model.last_node, bound);
}

void check_solve_fits(const RunState& run) { check_solve_fits(run.model, run.options.solver); }

void set_up_and_solve(RunState& run) {
  prepare_kernel_geometry(run.model);
  prepare_element_rules(run.model, run.tables);
  run.compressed_solve = {};
  run.collocation_compression = {};
  if (run.model.use_stored_results == 1) {
    // The charges come from the stored results: no system is needed.
    run.external_rhs.assign(std::size_t(run.model.last_node + 5), Complex{});
    run.charge_density.assign(std::size_t(run.model.last_node + 5), Complex{});
    return;
  }
  if (uses_compressed_solver(run)) {
    ProblemModel& m = run.model;
    const SystemArithmetic arithmetic = system_arithmetic(run);
    check_compressed_system_fits(m.last_node, compressed_solve_bytes(m.last_node, arithmetic));
    run.external_rhs.assign(std::size_t(m.last_node + 5), Complex{});
    const InterfaceArrays interfaces{run.normal_angle, run.element_half_area, run.element_surface_resistance};
    // The zero-normal-field rows have no surface conduction, so the external
    // field has no share in their right-hand side (as in the dense set-up).
    if (run.settings.null_condition != 1)
      external_field_right_hand_sides(m, interfaces, m.external_field, m.frequency, triple_points(m),
                                      run.external_rhs);
    const std::vector<Complex> rhs = right_hand_sides_with_charges(run);
    run.charge_density.assign(std::size_t(m.last_node + 5), Complex{});
    const CompressedSolveFailure failure = solve_compressed_system(run, rhs, arithmetic);
    if (!failure.reason.empty()) no_solution(failure.reason);
    // The node evaluation of a large problem takes the far field from
    // low-rank blocks too, to the accuracy of the system's blocks.
    run.collocation_compression.wanted = true;
    run.collocation_compression.accuracy = run.compressed_solve.accuracy;
    return;
  }
  assemble_and_scale(run);
  solve_scaled_system(run);
}
