// The rows of the assembled system on small problems read by the real
// reader: conductor rows against the potential of uniformly charged circles
// and spheres, the neutrality row against the surface of the conductor, and
// the dielectric rows at triple points, on the ground plane and without
// material data.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "solver/numerics/assemble_system.h"
#include "solver/numerics/assemble_zero_normal_field.h"
#include "solver/numerics/prepare_kernel_geometry.h"
#include "solver/run/compute_boundary_geometry.h"
#include "solver/run/create_system_matrix.h"
#include "solver/run/read_iteration_inputs.h"
#include "tests/support/stage_run_setup.h"
#include "tests/support/test_support.h"

namespace {

using namespace test_support;

const double pi = 4.0 * std::atan(1.0);

// Runs the stages before the set-up and assembles the system into the run.
void assemble(RunState& run, bool zero_normal_field = false) {
  read_iteration_inputs(run);
  compute_boundary_geometry(run);
  prepare_kernel_geometry(run.model);
  run.system_matrix = create_system_matrix(run.model.last_node);
  const InterfaceArrays interfaces{run.normal_angle, run.element_half_area, run.element_surface_resistance};
  const ProblemModel& m = run.model;
  if (zero_normal_field)
    assemble_zero_normal_field(m, interfaces, m.external_field, m.frequency, run.tables, run.system_matrix,
                               run.external_rhs);
  else
    assemble_system(m, interfaces, m.external_field, m.frequency, run.tables, run.system_matrix, run.external_rhs);
}

double row_sum(const RunState& run, int j) {
  double sum = 0.0;
  for (int n = 0; n <= run.model.last_node; ++n) sum += run.system_matrix.at(j, n).re;
  return sum;
}

// Potential on the surface of a uniformly charged conductor (density 1 over
// eps0) at (r, z), with the image of the charge below the plane.
struct UniformConductor {
  std::string name;
  std::string problem;  // type 1 or 3 in the placeholder %T
  double (*potential)(double r, double z);
  double surface;  // m^2 (planar: m per unit depth)
};

// Circle of radius 0.5 about (0.6, 1.5), planar: outside, the charge and its
// image act as line charges 2 pi a at the centres.
double circle_potential(double x, double y) { return 0.5 * std::log(std::hypot(x - 0.6, y + 1.5) / 0.5); }
// Sphere of radius 1 about height 2: on it, a from itself and -a^2/d from the image.
double sphere_potential(double r, double z) { return 1.0 - 1.0 / std::hypot(r, z + 2.0); }

std::string with_type(std::string text, const std::string& type) {
  const auto at = text.find("%T");
  text.replace(at, 2, type);
  return text;
}

const UniformConductor conductors[] = {
    {"planar circle", "0 0 0 0.0\n1\n%T\n1 1 %V4 24 0.6 1.5 0.5 0.5 0.0 360.0\n", circle_potential, 2.0 * pi * 0.5},
    {"sphere", "0 1 0 0.0\n1\n%T\n0 1 %V4 24 0.0 2.0 1.0 1.0 -90.0 90.0\n", sphere_potential, 4.0 * pi},
};

std::string conductor_problem(const UniformConductor& c, int type) {
  std::string text = with_type(c.problem, std::to_string(type));
  const auto at = text.find("%V");
  text.replace(at, 2, type == 1 ? "100.0\n" : "");
  return text;
}

TEST(SystemAssembly, known_potential_rows_hold_the_potential_of_the_charges) {
  for (const UniformConductor& c : conductors) {
    ScratchDir dir;
    WorkingDir in(dir.path());
    RunState run = stage_setup::prepare_run(conductor_problem(c, 1));
    assemble(run);
    // Density 1 at every node is the uniform charge: each row sums to the
    // potential at its node.
    for (int j = 0; j <= run.model.last_node; ++j) {
      const double expected = c.potential(run.model.node_r[j], run.model.node_z[j]);
      EXPECT_NEAR(row_sum(run, j), expected, 5e-4 * std::fabs(expected)) << c.name << " node " << j;
    }
  }
}

TEST(SystemAssembly, floating_rows_tie_neighbour_potentials_and_the_last_states_neutrality) {
  for (const UniformConductor& c : conductors) {
    ScratchDir dir;
    WorkingDir in(dir.path());
    RunState run = stage_setup::prepare_run(conductor_problem(c, 3));
    assemble(run);
    const ProblemModel& m = run.model;
    for (int j = 0; j < m.last_node; ++j) {
      const double expected =
          c.potential(m.node_r[j + 1], m.node_z[j + 1]) - c.potential(m.node_r[j], m.node_z[j]);
      EXPECT_NEAR(row_sum(run, j), expected, 1e-4) << c.name << " node " << j;
    }
    // The neutrality row integrates the density over the conductor's surface.
    EXPECT_NEAR(row_sum(run, m.last_node), c.surface, 1e-5 * c.surface) << c.name;
  }
}

TEST(SystemAssembly, neutrality_row_of_a_polygon_weights_nodes_by_their_half_elements) {
  // A closed planar floating square of side 1, its four sides described in
  // both directions of travel (kind 5 straight segments, 2, 1, 2 and 1
  // elements): each node weighs half the lengths of its two elements.
  ScratchDir dir;
  WorkingDir in(dir.path());
  RunState run = stage_setup::prepare_run(
      "0 0 0 0.0\n1\n3\n1 4\n"
      "5 2 0.0 1.0 1.0 1.0\n5 1 1.0 1.0 1.0 2.0\n5 2 1.0 2.0 0.0 2.0\n5 1 0.0 2.0 0.0 1.0\n");
  assemble(run);
  const ProblemModel& m = run.model;
  ASSERT_EQ(m.last_node, 5);
  const double expected[] = {0.75, 0.5, 0.75, 0.75, 0.5, 0.75};
  for (int n = 0; n <= m.last_node; ++n)
    EXPECT_NEAR(run.system_matrix.at(m.last_node, n).re, expected[n], 1e-6) << "node " << n;
}

// Planar capacitive-resistive problem: an electrode along y = 0.5 from x = 0
// to 1 (nodes 0 to 2) and an interface along x = 1 from the ground plane up
// to the electrode's end (nodes 3 to 6): node 3 lies on the plane, node 6 on
// the electrode's last node.
std::string interface_problem(const std::string& materials) {
  return "2 0 0 1000.0 50.0\n2\n1 2\n"
         "0 1 100.0 0.0\n1 2 0.5 0.0 1.0\n"
         "0 1 " + materials + "\n2 3 1e8 1.0 0.0 0.5\n";
}

TEST(SystemAssembly, triple_point_and_ground_nodes_carry_no_surface_conduction) {
  ScratchDir dir;
  WorkingDir in(dir.path());
  RunState run = stage_setup::prepare_run(interface_problem("1.0 4.0 1e8 1e9"));
  assemble(run);
  const ProblemModel& m = run.model;
  ASSERT_EQ(m.last_node, 6);
  // Triple point: lambda is 0 and the surface terms vanish.
  for (int n = 0; n <= m.last_node; ++n) {
    EXPECT_EQ(run.system_matrix.at(6, n).re, 0.0) << n;
    EXPECT_EQ(run.system_matrix.at(6, n).im, 0.0) << n;
  }
  EXPECT_EQ(complex_abs(run.external_rhs[6]), 0.0);
  EXPECT_EQ(complex_abs(run.external_rhs[3]), 0.0);  // on the ground plane
  // Inside, the surface conduction through 1e8 Ohm at 50 Hz is felt.
  EXPECT_GT(std::fabs(run.system_matrix.at(4, 0).im), 1e-3 * std::fabs(run.system_matrix.at(4, 0).re));
}

TEST(SystemAssembly, zero_normal_field_rows_do_not_depend_on_the_materials) {
  RunState runs[2];
  const char* materials[] = {"1.0 4.0 1e8 1e9", "3.0 2.0 1e12 1e6"};
  for (int i = 0; i < 2; ++i) {
    ScratchDir dir;
    WorkingDir in(dir.path());
    runs[i] = stage_setup::prepare_run(interface_problem(materials[i]));
    assemble(runs[i], true);
  }
  ScratchDir dir;
  WorkingDir in(dir.path());
  RunState full = stage_setup::prepare_run(interface_problem(materials[0]));
  assemble(full);
  for (int j = 0; j <= 6; ++j) {
    for (int n = 0; n <= 6; ++n) {
      const Complex a = runs[0].system_matrix.at(j, n), b = runs[1].system_matrix.at(j, n);
      EXPECT_EQ(a.re, b.re) << j << " " << n;
      EXPECT_EQ(a.im, 0.0);
      // Conductor rows are the full assembly's.
      if (j <= 2) {
        EXPECT_EQ(a.re, full.system_matrix.at(j, n).re) << j << " " << n;
      }
    }
    EXPECT_EQ(complex_abs(runs[0].external_rhs[j]), 0.0);
  }
  // A dielectric row states q + 2 En: twice the normal field of the charges.
  EXPECT_NE(runs[0].system_matrix.at(4, 0).re, 0.0);
}


// The run's matrix is created unfilled and the assembly zeroes each row
// before adding to it: whatever the memory held beforehand (here a quiet NaN
// in every entry), every entry of the assembled rows is bit for bit that of
// an assembly into a zero-filled matrix, for either arithmetic, either
// assembly and any thread count; the margin rows are zero on creation.
TEST(SystemAssembly, an_unfilled_matrix_assembles_to_the_zero_filled_ones_bits) {
  const double garbage = std::numeric_limits<double>::quiet_NaN();
  for (const SystemArithmetic arithmetic : {SystemArithmetic::complex, SystemArithmetic::real}) {
    for (const bool zero_normal_field : {false, true}) {
      ScratchDir dir;
      WorkingDir in(dir.path());
      RunState run = stage_setup::prepare_run(interface_problem("1.0 4.0 1e8 1e9"));
      read_iteration_inputs(run);
      compute_boundary_geometry(run);
      prepare_kernel_geometry(run.model);
      const ProblemModel& m = run.model;
      const InterfaceArrays interfaces{run.normal_angle, run.element_half_area, run.element_surface_resistance};
      const auto assembled = [&](SystemMatrix matrix, int threads) {
        if (zero_normal_field)
          assemble_zero_normal_field(m, interfaces, m.external_field, m.frequency, run.tables, matrix, run.external_rhs,
                                     threads);
        else
          assemble_system(m, interfaces, m.external_field, m.frequency, run.tables, matrix, run.external_rhs, threads);
        return matrix;
      };
      const SystemMatrix reference = assembled(make_system_matrix(m.last_node + 5, arithmetic), 1);

      SystemMatrix created = create_system_matrix(m.last_node, arithmetic);
      ASSERT_EQ(created.rows, reference.rows);
      for (int r = m.last_node + 1; r < created.rows; ++r)
        for (int q = 0; q < created.stride; ++q) {
          const Complex v = created.value(r, q);
          EXPECT_TRUE(v.re == 0.0 && v.im == 0.0 && !std::signbit(v.re) && !std::signbit(v.im)) << r << " " << q;
        }
      for (const int threads : {1, 3}) {
        SystemMatrix unfilled = make_unfilled_system_matrix(m.last_node + 5, arithmetic);
        std::fill(unfilled.entries.begin(), unfilled.entries.end(), complex_make(garbage, garbage));
        std::fill(unfilled.real_entries.begin(), unfilled.real_entries.end(), garbage);
        unfilled = assembled(std::move(unfilled), threads);
        // The margin rows are create_system_matrix's to zero.
        zero_rows(unfilled, m.last_node + 1, unfilled.rows - 1);
        ASSERT_EQ(unfilled.bytes(), reference.bytes());
        const void* a = arithmetic == SystemArithmetic::real ? static_cast<const void*>(unfilled.real_entries.data())
                                                             : static_cast<const void*>(unfilled.entries.data());
        const void* b = arithmetic == SystemArithmetic::real ? static_cast<const void*>(reference.real_entries.data())
                                                             : static_cast<const void*>(reference.entries.data());
        EXPECT_EQ(std::memcmp(a, b, reference.bytes()), 0)
            << (arithmetic == SystemArithmetic::real ? "real" : "complex") << " zero normal field " << zero_normal_field
            << " threads " << threads;
      }
    }
  }
}

}  // namespace
