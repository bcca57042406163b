// End-to-end physics of the solving run: the real solver on small problems
// whose fields are known in closed form. Charges are read from the
// "Charge on Boundary" lines of "norvex.out" (pC, planar: pC/m).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/small_problems.h"
#include "tests/support/test_support.h"

namespace {

using namespace test_support;

const double pi = 4.0 * std::atan(1.0);
const double eps0 = 8.852e-12;  // F/m, the solver's value
const double pc = 1e12;         // pC per C

struct SolvedRun {
  ProgramResult result;
  std::string report;  // norvex.out
};

SolvedRun solve(const ScratchDir& dir, const std::string& problem, const std::string& names) {
  write_file(dir / "norvex.in", problem);
  write_file(dir / "fnam.in", names);
  SolvedRun run;
  run.result = run_program(ferrinl_path(), {"-1"}, dir.path());
  run.report = read_file(dir / "norvex.out");
  return run;
}

// Real part of the integrated charge of boundary b (1-based), pC.
double boundary_charge(const std::string& report, int b) {
  char label[64];
  std::snprintf(label, sizeof label, "\n---\t Charge on Boundary %3d\t=\t", b);
  const auto at = report.find(label);
  if (at == std::string::npos) {
    ADD_FAILURE() << "no charge line for boundary " << b;
    return std::nan("");
  }
  return std::stod(report.substr(at + std::string(label).size()));
}

// Sphere of radius a, centre at height h, potential V: the image series
// gives the capacitance 4 pi eps0 a sinh(alpha) sum 1/sinh(n alpha), with
// cosh(alpha) = h / a.
double sphere_above_plane_charge_pc(double a, double h, double v) {
  const double alpha = std::acosh(h / a);
  double sum = 0.0;
  for (int n = 1; n <= 200; ++n) sum += 1.0 / std::sinh(n * alpha);
  return 4.0 * pi * eps0 * a * std::sinh(alpha) * sum * v * pc;
}

using small_problems::sphere_above_plane;

TEST(PhysicsAcceptance, sphere_above_plane_charge_converges_to_the_image_series) {
  const double exact = sphere_above_plane_charge_pc(1.0, 2.0, 100.0);
  std::vector<double> errors;
  for (const int elements : {10, 20, 40}) {
    ScratchDir dir;
    const SolvedRun run = solve(dir, sphere_above_plane(elements), "b1s1 b1s2\n");
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    const double q = boundary_charge(run.report, 1);
    errors.push_back(std::fabs(q - exact) / exact);
    std::printf("sphere above plane, %d elements: Q = %.3f pC, exact %.3f pC, error %.2e\n", elements, q, exact,
                errors.back());
  }
  EXPECT_LT(errors.back(), 0.005);
  // Linear elements on the true arcs: the error about halves per doubling.
  EXPECT_GT(errors[0] / errors[1], 1.5);
  EXPECT_GT(errors[1] / errors[2], 1.5);
}

TEST(PhysicsAcceptance, cylinder_above_plane_line_charge_also_at_negative_x) {
  // Radius 0.5, axis 1.5 above the plane y = 0, 1000 V: the exact solution
  // is a line charge lambda = 2 pi eps0 V / acosh(h / a) and its image. The
  // other cases move the cylinder across x = 0 (half of its nodes at
  // negative x) and mirror it (every node at negative x): in the plane x is
  // an ordinary coordinate.
  const double exact = 2.0 * pi * eps0 * 1000.0 / std::acosh(1.5 / 0.5) * pc;
  for (const char* centre_x : {"0.6", "0.0", "-0.6"}) {
    ScratchDir dir;
    const SolvedRun run = solve(dir, std::string("0 0 0 0.0\n1\n1\n1 1 1000.0\n4 80 ") + centre_x + " 1.5 0.5 0.5 0.0 360.0\n",
                          "b1s1 b1s2\n");
    ASSERT_EQ(run.result.status, 0) << centre_x << run.result.err;
    EXPECT_NEAR(boundary_charge(run.report, 1), exact, 0.001 * exact) << "centre x = " << centre_x;
  }
}

// Surface charge densities (over eps0) of "norvex.q", one node per line.
std::vector<double> stored_densities(const ScratchDir& dir) {
  std::vector<double> sigma;
  for (const auto& line : read_lines(dir / "norvex.q")) sigma.push_back(std::stod(line));
  return sigma;
}

TEST(PhysicsAcceptance, dielectric_sphere_in_uniform_field_carries_the_polarisation_charge) {
  // A dielectric sphere (eps_r 4 inside, 1 outside) of radius 1 far above
  // the plane (centre height 10) in the uniform field E0 = 1000 V/m along z.
  // Without the plane the field inside is uniform and the total surface
  // charge is sigma / eps0 = 3 (eps_r - 1) / (eps_r + 2) E0 cos(theta),
  // theta measured from +z. The plane's image dipole changes the field at
  // the sphere by about (a / 2h)^3, 1e-4 of E0. The contour runs from the
  // bottom pole to the top pole, so its right-hand side (dielectric 1) is
  // the outside.
  ScratchDir dir;
  const int elements = 40;
  const SolvedRun run = solve(dir, "0 1 0 1000.0\n1\n2\n0 1 1.0 4.0\n4 " + std::to_string(elements) +
                                 " 0.0 10.0 1.0 1.0 -90.0 90.0\n",
                        "b1s1 b1s2\n");
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  const auto sigma = stored_densities(dir);
  ASSERT_EQ(sigma.size(), std::size_t(elements + 1));
  const double peak = 3.0 * (4.0 - 1.0) / (4.0 + 2.0) * 1000.0;
  for (int n = 0; n <= elements; ++n) {
    const double cos_theta = std::sin(-pi / 2.0 + pi * n / elements);
    EXPECT_NEAR(sigma[n], peak * cos_theta, 0.003 * peak) << "node " << n;
  }
  // Polarisation leaves the sphere neutral.
  EXPECT_NEAR(boundary_charge(run.report, 1), 0.0, 1e-5 * 3.0 * eps0 * 1000.0 * pi * pc);
}

TEST(PhysicsAcceptance, coated_sphere_charge_follows_the_series_capacitance_of_the_shell) {
  // A conducting sphere of radius a = 1 at V = 100 V coated by a concentric
  // dielectric shell of radius b = 2 and eps_r 4, centre h = 10 above the
  // plane. Alone, the free charge is Q = 4 pi eps0 V / ((1/a - 1/b) / eps_r
  // + 1/b). Seen from the plane the pair is a point charge Q; its image
  // lowers the potential of the sphere by Q / (4 pi eps0 2h), a 8 % effect
  // here, taken into account; what is left is of order (b / 2h)^2 of that.
  // The unknowns are total (free and bound) charges: the electrode carries
  // Q / eps_r, the outer face of the shell the rest, Q (1 - 1/eps_r).
  const double a = 1.0, b = 2.0, eps_r = 4.0, h = 10.0, v = 100.0;
  const double q = 4.0 * pi * eps0 * v / ((1.0 / a - 1.0 / b) / eps_r + 1.0 / b - 1.0 / (2.0 * h)) * pc;
  ScratchDir dir;
  const SolvedRun run = solve(dir,
                        "0 1 0 0.0\n2\n1 2\n0 1 100.0\n4 40 0.0 10.0 1.0 1.0 -90.0 90.0\n"
                        "0 1 1.0 4.0\n4 40 0.0 10.0 2.0 2.0 -90.0 90.0\n",
                        "b1s1 b1s2 b2s1 b2s2\n");
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  EXPECT_NEAR(boundary_charge(run.report, 1), q / eps_r, 0.001 * q / eps_r);
  EXPECT_NEAR(boundary_charge(run.report, 2), q * (1.0 - 1.0 / eps_r), 0.001 * q);
}

// Potential at a typed-in point of a result run (the dialogue of run mode 1).
double potential_at(const ScratchDir& dir, double r, double z) {
  std::ostringstream input;
  input << r << " " << z << "\nn\n";
  const auto result = run_program(ferrinl_path(), {"1"}, dir.path(), input.str());
  EXPECT_EQ(result.status, 0) << result.err;
  const auto at = result.out.find("Pot = ");
  if (at == std::string::npos) {
    ADD_FAILURE() << "no potential in " << result.out;
    return std::nan("");
  }
  return std::stod(result.out.substr(at + 6));
}

TEST(PhysicsAcceptance, sphere_in_uniform_field_is_equipotential_in_the_total_field) {
  // A conducting sphere of radius a = 1, centre h = 10 above the plane, in
  // the uniform field E0 = 1000 V/m along z. Floating, it stays neutral and
  // takes the potential of the undisturbed field at its centre, -E0 h, plus
  // that of the image of its induced dipole 4 pi eps0 a^3 E0 (an equal
  // dipole at -h): delta = a^3 E0 / (2h)^2 = 2.5 V. Held at exactly -E0 h,
  // it must carry the charge of a sphere above the plane at -delta. The
  // potential at the centre is the conductor's, external field included.
  const double a = 1.0, h = 10.0, e0 = 1000.0;
  const double delta = a * a * a * e0 / (4.0 * h * h);
  const double hemisphere_charge = 3.0 * eps0 * e0 * pi * a * a * pc;  // scale of the induced charges
  const struct {
    const char* name;
    std::string boundary;  // type and block of the sphere
    double charge;         // pC
    double charge_tolerance;
    double potential;      // V, at the centre
  } cases[] = {
      {"floating", "3\n0 1\n", 0.0, 1e-5 * hemisphere_charge, -e0 * h + delta},
      {"known potential -E0 h", "1\n0 1 -10000.0\n", sphere_above_plane_charge_pc(a, h, -delta),
       0.02 * sphere_above_plane_charge_pc(a, h, delta), -e0 * h},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    const SolvedRun run = solve(dir, "0 1 0 1000.0\n1\n" + c.boundary + "4 40 0.0 10.0 1.0 1.0 -90.0 90.0\n", "b1s1 b1s2\n");
    ASSERT_EQ(run.result.status, 0) << c.name << run.result.err;
    EXPECT_NEAR(boundary_charge(run.report, 1), c.charge, c.charge_tolerance) << c.name;
    EXPECT_NEAR(potential_at(dir, 0.0, h), c.potential, 0.1 * delta) << c.name;
  }
}

}  // namespace
