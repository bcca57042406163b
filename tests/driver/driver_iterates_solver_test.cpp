// vferrin with the real solver on a planar capacitor: an electrode strip at
// y = 2 m (100 V) over the grounded plane y = 0, 20 m wide so that its middle
// sees the uniform field of an infinite capacitor, and a dielectric interface
// across the gap. Side 1 of the interface (the right-hand side of travel in
// +x) is the lower layer, towards the ground.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

using namespace test_support;
namespace fs = std::filesystem;

namespace {

constexpr double kEps0 = 8.852e-12;  // F/m, as both programs use it
constexpr double kPi = 3.14159265358979323846;
constexpr double kVoltage = 100.0;   // V on the electrode strip
constexpr double kLayer = 1.0;       // m, height of each layer of the gap
// Electrode nodes 0..40 (x = 0..20); interface nodes 41..53 (x = 4..16, one
// element per metre); node 47 sits in the middle at x = 10.
constexpr int kMiddleNode = 47;

// The capacitor with an interface from (4, y_left) to (16, y_right).
std::string capacitor(double frequency, double eps1, double eps2, double y_left, double y_right) {
  std::ostringstream s;
  s << "2 0 0 0.0\n" << frequency << "\n2\n1 2\n"
    << "0 1 " << kVoltage << " 0.0\n1 40 2.0 0.0 20.0\n"
    << "0 1 " << eps1 << " " << eps2 << " 1e25 1e25\n"
    << "5 12 1e25 4.0 " << y_left << " 16.0 " << y_right << "\n";
  return s.str();
}

struct Iterations {
  int vol = 0, sur = 0, charge = 0;
  std::string sur_range = "0 0", charge_range = "0 0";
  int history_step = 1, max_iterations = 10;
  double tolerance = 1.0;
};

std::string driver_settings(const Iterations& it) {
  std::ostringstream s;
  s << "capacitor iteration test run\n1\nnull 0\npoint 0\nain 0\n"
    << "vol " << it.vol << "\nnv 1\nb: 2\ncomponent 1\nvstep " << it.history_step << "\n"
    << "sur " << it.sur << "\nns 1\nr: " << it.sur_range << "\nsstep " << it.history_step << "\n"
    << "charge " << it.charge << "\nnc 1\nn: " << it.charge_range << "\n"
    << "max_it " << it.max_iterations << "\ntol " << it.tolerance << "\n";
  return s.str();
}

void write_problem(const fs::path& dir, const std::string& problem) {
  write_file(dir / "norvex.in", problem);
  write_file(dir / "fnam.in", "b1s1 b1s2 b2s1 b2s2\n");
}

// A history table: the rows after the three header lines, by leading number.
std::map<int, std::vector<double>> read_history(const fs::path& file) {
  const std::vector<std::string> lines = read_lines(file);
  EXPECT_GE(lines.size(), 3u);
  std::map<int, std::vector<double>> rows;
  for (std::size_t i = 3; i < lines.size(); ++i) {
    std::istringstream line(lines[i]);
    double lead = 0;
    line >> lead;
    std::vector<double>& values = rows[static_cast<int>(lead)];
    for (double v; line >> v;) values.push_back(v);
  }
  return rows;
}

// "norvex.qout": charge per node in picocoulomb.
std::map<int, double> read_charges(const fs::path& file) {
  std::map<int, double> charges;
  const std::vector<std::string> lines = read_lines(file);
  EXPECT_EQ(lines.at(0), "# Charge in pico Coulomb");
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::istringstream line(lines[i]);
    int node = 0;
    double q = 0;
    if (line >> node >> q) charges[node] = q;
  }
  return charges;
}

// The iteration number of the last "RESULTS  FOR  ITERATION" line, 0 if none.
int last_reported_iteration(const fs::path& out) {
  int last = 0;
  const std::string marker = "RESULTS  FOR  ITERATION  NO.  =";
  for (const std::string& line : read_lines(out)) {
    const std::size_t at = line.find(marker);
    if (at != std::string::npos) last = std::atoi(line.c_str() + at + marker.size());
  }
  return last;
}

std::vector<std::string> exchange_files_left(const fs::path& dir) {
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("v_", 0) == 0 || name == "norvex.ernt" || name == "norvex.etan" || name == "norvex.ara" ||
        name == "norvex.en")
      left.push_back(name);
  }
  return left;
}

// The solver serves the driver when one driven run writes every file the
// iterations read. A solver that stops writing one of them breaks the
// driver, so the end-to-end tests fail then (they do not skip).
std::string solver_missing_outputs() {
  if (!fs::exists(ferrinl_path())) return "the solver is not built";
  ScratchDir dir;
  write_problem(dir.path(), capacitor(0.0, 1.0, 1.0, 1.0, 1.0));
  write_file(dir / "v_norvex.itr", "1\n");
  write_file(dir / "v_norvex.null", "0\n");
  write_file(dir / "v_norvex.ain", "0\n");
  write_file(dir / "v_norvex.vin", "1\n0\t1\n1\n");
  write_file(dir / "v_norvex.sin", "0\n1\n0\t1\t3\n44\t46\n");
  write_file(dir / "v_norvex.nin", "1\n0\t0\n44\t46\n");
  const ProgramResult r = run_program(ferrinl_path(), {"0"}, dir.path());
  if (r.status != 0) return "the solver ends with status " + std::to_string(r.status) + ": " + r.err;
  std::string missing;
  for (const char* name : {"norvex.ernt", "norvex.etan", "norvex.ara", "norvex.en"})
    if (!fs::exists(dir / name) || fs::file_size(dir / name) == 0) missing += std::string(" ") + name;
  return missing.empty() ? "" : "the solver does not write" + missing;
}

#define ASSERT_SOLVER_READY()                                            \
  do {                                                                   \
    const std::string missing = solver_missing_outputs();                \
    if (!missing.empty()) FAIL() << missing;                             \
  } while (0)

ProgramResult run_driver(const fs::path& dir) { return run_program(VFERRIN_PATH, {}, dir); }

}  // namespace

// Lower layer eps 2 with a volume resistivity that falls with the stress,
// upper layer eps 1 without conduction, at 50 Hz. In the middle the field of
// the lower layer is V / h * |y2| / |y1 + y2| with y = eps0 (eps_r - j / (w eps0 rho)),
// so the stress and the resistivity settle on a common value.
TEST(DriverIteratesSolver, volume_resistivity_of_the_lower_layer_settles_in_a_few_iterations) {
  ASSERT_SOLVER_READY();
  ScratchDir dir;
  write_problem(dir.path(), capacitor(50.0, 2.0, 1.0, 1.0, 1.0));
  Iterations it;
  it.vol = 1;
  write_file(dir / "vferrin.in", driver_settings(it));
  write_file(dir / "rho_vol.in", "0 1e9\n40 1e8\n");
  const ProgramResult r = run_driver(dir.path());
  ASSERT_EQ(r.status, 0) << r.err;

  const auto stresses = read_history(dir / "norvex.evol_it");
  const auto rhos = read_history(dir / "norvex.vol_it");
  ASSERT_EQ(stresses.size(), 11u);  // nodes 42..52, strictly inside the interface
  ASSERT_EQ(rhos.size(), 11u);
  EXPECT_EQ(stresses.begin()->first, 42);
  EXPECT_EQ(stresses.rbegin()->first, 52);
  const std::vector<double>& s = stresses.at(kMiddleNode);
  const std::vector<double>& rho = rhos.at(kMiddleNode);
  ASSERT_EQ(s.size(), rho.size());
  const int runs = static_cast<int>(s.size());
  EXPECT_GE(runs, 3);  // never converged before the second look at the stresses
  EXPECT_LE(runs, 6);
  EXPECT_EQ(last_reported_iteration(dir / "norvex.out"), runs);

  const double omega = 2 * kPi * 50.0;
  const auto lower_field = [&](double rho1) {
    const std::complex<double> y1(2.0, -1.0 / (omega * kEps0 * rho1)), y2(1.0, 0.0);
    return kVoltage / kLayer * std::abs(y2) / std::abs(y1 + y2);
  };
  EXPECT_NEAR(s[0], kVoltage / kLayer / 3.0, 0.005 * s[0]);  // capacitive: eps 2 : eps 1
  for (int d = 1; d < runs; ++d) {
    SCOPED_TRACE(::testing::Message() << "iteration " << d);
    // Run d used the resistivity that iteration d - 1 took from the table.
    EXPECT_NEAR(s[d], lower_field(rho[d - 1]), 0.005 * s[d]);
    EXPECT_NEAR(rho[d], 1e9 - 9e8 * s[d] / 40.0, 1e-4 * rho[d]);
  }
  EXPECT_LE(std::abs(s[runs - 1] - s[runs - 2]), 0.01 * s[runs - 2]);
  EXPECT_TRUE(exchange_files_left(dir.path()).empty()) << exchange_files_left(dir.path())[0];
}

// A sloped interface between equal permittivities does not disturb the
// uniform field of 50 V/m: its tangential stress is 50 V/m times the sine of
// the slope, 1 in 12.
TEST(DriverIteratesSolver, surface_resistivity_follows_the_tangential_stress_of_a_sloped_interface) {
  ASSERT_SOLVER_READY();
  ScratchDir dir;
  write_problem(dir.path(), capacitor(50.0, 1.0, 1.0, 0.5, 1.5));
  Iterations it;
  it.sur = 1;
  it.sur_range = "44 49";
  it.history_step = 2;
  write_file(dir / "vferrin.in", driver_settings(it));
  write_file(dir / "rho_sur.in", "0 1e14\n10 1e10\n");
  const ProgramResult r = run_driver(dir.path());
  ASSERT_EQ(r.status, 0) << r.err;

  const auto stresses = read_history(dir / "norvex.esur_it");
  const auto rhos = read_history(dir / "norvex.sur_it");
  // One row per element 44..49; the resistivity table names element U as U + 1.
  ASSERT_EQ(stresses.size(), 6u);
  EXPECT_EQ(stresses.begin()->first, 44);
  EXPECT_EQ(rhos.begin()->first, 45);
  EXPECT_EQ(rhos.rbegin()->first, 50);
  // Surface conduction of these resistivities is far below the displacement
  // current, so the stresses of the second run equal the first: converged
  // at the first comparison. With history step 2 the columns are iteration
  // 0 and the last iteration, 1, which is always written.
  ASSERT_EQ(last_reported_iteration(dir / "norvex.out"), 2);
  const std::size_t columns = 2;
  const double tangential = 50.0 * std::sin(std::atan(1.0 / 12.0));
  for (const auto& [element, values] : stresses) {
    SCOPED_TRACE(::testing::Message() << "element " << element);
    ASSERT_EQ(values.size(), columns);
    const std::vector<double>& rho = rhos.at(element + 1);
    ASSERT_EQ(rho.size(), columns);
    for (std::size_t c = 0; c < columns; ++c) {
      EXPECT_NEAR(values[c], tangential, 0.005 * tangential);
      EXPECT_NEAR(rho[c], 1e14 + (1e10 - 1e14) * values[c] / 10.0, 1e-5 * 1e14);
    }
  }
  // The last run used the resistivities of the iteration before it, element
  // by element: its listing shows element 44 with the value the driver wrote.
  char listed[80];
  std::snprintf(listed, sizeof listed, "Element =    44\tSur-Rho = %e\t", rhos.at(45)[0]);
  EXPECT_NE(read_file(dir / "norvex.out").find(listed), std::string::npos) << listed;
  EXPECT_TRUE(exchange_files_left(dir.path()).empty()) << exchange_files_left(dir.path())[0];
}

// D.c. field, equal permittivities: the interface at mid-gap collects the
// charge that the normal field on its lower side carries in. A sheet charge
// sigma at mid-gap lowers that field by sigma / (2 eps0), so each iteration
// halves it; the end state is sigma = -eps0 V / h, no field below the sheet.
TEST(DriverIteratesSolver, charge_accumulates_until_the_lower_normal_field_vanishes) {
  ASSERT_SOLVER_READY();
  const double area = 1.0;  // m^2 per metre of depth: half of each of two 1 m elements
  // The normal field of each iteration, from the charge added in it.
  std::vector<double> previous_charge{0.0}, normal_field;
  for (int iterations = 1; iterations <= 3; ++iterations) {
    ScratchDir dir;
    write_problem(dir.path(), capacitor(0.0, 1.0, 1.0, 1.0, 1.0));
    Iterations it;
    it.charge = 1;
    it.charge_range = "42 52";
    it.max_iterations = iterations;
    it.tolerance = 1e-9;  // never met: the field only halves per iteration
    write_file(dir / "vferrin.in", driver_settings(it));
    const ProgramResult r = run_driver(dir.path());
    // A tolerance of 1e-9 % is not met in three iterations: the series stops at max_iterations and says so.
    ASSERT_EQ(r.status, 2) << r.err;
    const std::string message = "not converged after " + std::to_string(iterations) + " iterations: ";
    EXPECT_NE(r.out.find(message), std::string::npos) << r.out;
    EXPECT_NE(read_file(dir / "norvex.out").find(message), std::string::npos);
    if (iterations == 3) {
      // The field left is a quarter of the first one in the middle, more near the ends.
      const std::size_t at = r.out.find("largest change ");
      ASSERT_NE(at, std::string::npos) << r.out;
      EXPECT_GE(std::stod(r.out.substr(at + 15)), 24.0) << r.out;
    }
    const std::map<int, double> q = read_charges(dir / "norvex.qout");
    ASSERT_EQ(q.size(), 11u);
    const double charge = q.at(kMiddleNode) * 1e-12;
    normal_field.push_back(-(charge - previous_charge.back()) / (kEps0 * area));
    previous_charge.push_back(charge);
  }
  EXPECT_NEAR(normal_field[0], kVoltage / (2 * kLayer), 0.01 * kVoltage / 2);
  EXPECT_NEAR(normal_field[1], 0.5 * normal_field[0], 0.02 * normal_field[0]);
  EXPECT_NEAR(normal_field[2], 0.5 * normal_field[1], 0.02 * normal_field[1]);

  // Run to convergence (5 % of the first normal field).
  ScratchDir dir;
  write_problem(dir.path(), capacitor(0.0, 1.0, 1.0, 1.0, 1.0));
  Iterations it;
  it.charge = 1;
  it.charge_range = "42 52";
  it.max_iterations = 20;
  it.tolerance = 5.0;
  write_file(dir / "vferrin.in", driver_settings(it));
  const ProgramResult r = run_driver(dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  const int runs = last_reported_iteration(dir / "norvex.out");
  EXPECT_GE(runs, 4);
  EXPECT_LE(runs, 8);
  // Halving the field each run leaves 1 / 2^runs of the way to the end state.
  const double end_state = -kEps0 * kVoltage / kLayer * area / 1e-12;  // pC
  const double reached = end_state * (1.0 - std::pow(0.5, runs));
  EXPECT_NEAR(read_charges(dir / "norvex.qout").at(kMiddleNode), reached, 0.005 * std::abs(end_state));
  // The solver's next run would start from these charges: one record per node.
  const std::vector<std::string> qin = read_lines(dir / "norvex.qin");
  ASSERT_EQ(qin.size(), 22u);
  EXPECT_EQ(qin[0], "42\t42");
  EXPECT_TRUE(exchange_files_left(dir.path()).empty()) << exchange_files_left(dir.path())[0];
}

// Charge accumulates only on dielectric boundaries: a node range that reaches
// into the electrode finds too few node areas, and the driver says so.
TEST(DriverIteratesSolver, charge_range_reaching_into_a_conductor_is_refused) {
  ASSERT_SOLVER_READY();
  ScratchDir dir;
  write_problem(dir.path(), capacitor(0.0, 1.0, 1.0, 1.0, 1.0));
  Iterations it;
  it.charge = 1;
  it.charge_range = "38 52";
  write_file(dir / "vferrin.in", driver_settings(it));
  const ProgramResult r = run_driver(dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("norvex.ara: holds 12 node areas but the node ranges need 15"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("Iteration 1 failed"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir / "norvex.qout"));
}
