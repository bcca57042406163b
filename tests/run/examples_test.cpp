// Every example problem in examples/ is solved by the real solver in a
// scratch copy, must end with status 0 and write its result files, and one
// physical quantity of each is compared with its analytic value (or, where
// none exists, with a solution on twice as many elements).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

using namespace test_support;
namespace fs = std::filesystem;

namespace {

constexpr double kEps0 = 8.852e-12;  // F/m, the solver's permittivity of free space
const double kPi = 4.0 * std::atan(1.0);

// One row of a per-boundary table: position, |potential|, resultant,
// normal and tangential stress of one side.
struct TableRow {
  int position = 0;
  double potential = 0, resultant = 0, normal = 0, tangential = 0;
};

std::vector<TableRow> read_table(const fs::path& file) {
  std::vector<TableRow> rows;
  for (const std::string& line : read_lines(file)) {
    std::istringstream in(line);
    TableRow r;
    if (in >> r.position >> r.potential >> r.resultant >> r.normal >> r.tangential) rows.push_back(r);
  }
  return rows;
}

double mean_resultant(const std::vector<TableRow>& rows) {
  double sum = 0;
  for (const TableRow& r : rows) sum += r.resultant;
  return rows.empty() ? 0.0 : sum / double(rows.size());
}

double highest_resultant(const std::vector<TableRow>& rows) {
  double high = 0;
  for (const TableRow& r : rows) high = std::max(high, r.resultant);
  return high;
}

// Copies an example folder into a scratch directory and solves it.
void solve_copy(const std::string& example, const fs::path& dir) {
  fs::copy(source_dir() / "examples" / example, dir, fs::copy_options::recursive);
  const ProgramResult r = run_program(ferrinl_path(), {"-1"}, dir);
  ASSERT_EQ(r.status, 0) << example << ": " << r.err;
}

// Sphere of radius a, centre at height h, potential V above the ground
// plane: the charges of the image series, in units of 4 pi eps0 (V m), and
// their heights. Each image -q_n below the plane has its Kelvin image
// q_n a / (h + s_n) inside the sphere, a^2 / (h + s_n) below the centre.
struct ImageSeries {
  std::vector<double> charge, height;
};

ImageSeries sphere_images(double a, double h, double v) {
  ImageSeries s;
  s.charge.push_back(a * v);
  s.height.push_back(h);
  for (int n = 0; n < 60; ++n) {
    const double d = h + s.height.back();
    s.charge.push_back(s.charge.back() * a / d);
    s.height.push_back(h - a * a / d);
  }
  return s;
}

struct ExampleCase {
  std::string folder;
  std::vector<std::string> tables;  // per-boundary tables the run must write
  std::function<void(const fs::path&)> check;
};

// Sphere radius 1 m, centre 2 m above the plane, 100 V.
void check_sphere_plane(const fs::path& dir) {
  const ImageSeries s = sphere_images(1.0, 2.0, 100.0);
  double q = 0, e_bottom = 0;
  const double z = 1.0;  // lowest point of the sphere
  for (std::size_t n = 0; n < s.charge.size(); ++n) {
    q += s.charge[n];
    e_bottom += s.charge[n] / ((s.height[n] - z) * (s.height[n] - z)) +
                s.charge[n] / ((s.height[n] + z) * (s.height[n] + z));
  }
  const double q_pc = 4 * kPi * kEps0 * q * 1e12;
  const std::complex<double> got = listed_charge(dir, 1);
  EXPECT_NEAR(got.real(), q_pc, 1e-3 * q_pc);
  EXPECT_NEAR(got.imag(), 0.0, 1e-6 * q_pc);
  // The highest stress sits at the lowest point (node 0 on the axis or its
  // neighbour 3 degrees up the arc).
  const std::vector<TableRow> rows = read_table(dir / "b1s1");
  EXPECT_NEAR(highest_resultant(rows), e_bottom, 5e-3 * e_bottom);
}

// No closed form for a hemispherically capped rod: the tip stress must be
// the highest of the rod, on the axis, and must not move when every
// segment gets twice the elements.
void check_rod_plane(const fs::path& dir) {
  const std::vector<TableRow> rows = read_table(dir / "rod");
  ASSERT_FALSE(rows.empty());
  const auto high = std::max_element(rows.begin(), rows.end(),
                                     [](const TableRow& x, const TableRow& y) { return x.resultant < y.resultant; });
  EXPECT_LE(high->position, 2) << "the highest stress is not at the tip";
  const double tip = rows.front().resultant;
  EXPECT_GT(tip, 8.0 * 100.0 / 0.1) << "the tip enhances the mean gap field V/d several times";

  ScratchDir fine;
  write_file(fine / "norvex.in",
             "0 1 0 0.0\n1\n1\n0 4 100.0\n"
             "4 40 0.0 0.11 0.01 0.01 -90.0 0.0\n2 30 0.01 0.11 0.2\n2 40 0.01 0.2 0.6\n"
             "4 16 0.0 0.6 0.01 0.01 0.0 90.0\n");
  write_file(fine / "fnam.in", "rod unused\n");
  const ProgramResult r = run_program(ferrinl_path(), {"-1"}, fine.path());
  ASSERT_EQ(r.status, 0) << r.err;
  const double fine_tip = read_table(fine / "rod").front().resultant;
  EXPECT_NEAR(tip, fine_tip, 5e-3 * fine_tip);
}

// D.c. interface between air (side 1, outside: the interface runs upwards,
// so its right-hand side is larger r) and a solid of permittivity 4: the
// normal displacement is continuous, so the air's normal stress is four
// times the solid's, and the tangential stress is the same on both sides.
// The potential climbs from the grounded plane to the electrode, and the
// tangential stress is highest at the electrode.
void check_post_insulator(const fs::path& dir) {
  const std::vector<TableRow> air = read_table(dir / "insulator_air");
  const std::vector<TableRow> solid = read_table(dir / "insulator_solid");
  ASSERT_EQ(air.size(), 31u);
  ASSERT_EQ(solid.size(), air.size());
  EXPECT_NEAR(air.front().potential, 0.0, 1e-3);
  EXPECT_NEAR(air.back().potential, 100.0, 0.01);
  // The top end coincides with an electrode node: a triple point, whose
  // field comes from beside the corner and continues the rise towards it.
  for (std::size_t i = 0; i + 1 < air.size(); ++i) EXPECT_LT(air[i].tangential, air.back().tangential) << i + 1;
  // Interior nodes only: the two triple points are where the conditions
  // of the interface and of the conductors meet.
  for (std::size_t i = 1; i + 1 < air.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "interface node " << i + 1);
    EXPECT_GT(air[i].potential, air[i - 1].potential);
    EXPECT_NEAR(air[i].normal, 4.0 * solid[i].normal, 1e-3 * air[i].normal + 1e-3);
    EXPECT_NEAR(air[i].tangential, solid[i].tangential, 1e-3 * air[i].tangential);
  }
}

// Conductor radius a = 0.1 m in a coating to b = 0.2 m (permittivity 4,
// 2e7 Ohm.m), axis 3 m above the plane, 100 V at 50 Hz. The current per
// metre I = 2 pi r y E is the same at every radius (y = 1/rho + j w eps0
// eps_r), so V = I/(2 pi) [ln(b/a)/y_coat + ln(2h/b)/y_air]; the image makes
// the stress vary around the circumference to first order in b/2h, which
// the mean over the nodes removes.
void check_coated_conductor(const fs::path& dir) {
  const double a = 0.1, b = 0.2, h = 3.0, v = 100.0, omega = 2 * kPi * 50.0;
  const std::complex<double> y_air(1.0 / 1e25, omega * kEps0), y_coat(1.0 / 2e7, omega * kEps0 * 4.0);
  const double conductor = std::abs(v / (a * (std::log(b / a) + y_coat / y_air * std::log(2 * h / b))));
  const double coating_air = std::abs(v / (b * (y_air / y_coat * std::log(b / a) + std::log(2 * h / b))));
  EXPECT_NEAR(mean_resultant(read_table(dir / "conductor")), conductor, 0.01 * conductor);
  EXPECT_NEAR(mean_resultant(read_table(dir / "coating_air")), coating_air, 0.01 * coating_air);
}

// An uncharged cylinder half way up a 2 m gap at 100 V takes the potential
// of its place, 50 V, and at least doubles the 50 V/m gap field at its top
// and bottom (exactly twice in a uniform field; the images add a little).
void check_floating_shield(const fs::path& dir) {
  const std::vector<TableRow> shield = read_table(dir / "shield");
  ASSERT_FALSE(shield.empty());
  for (const TableRow& r : shield) EXPECT_NEAR(r.potential, 50.0, 0.25);
  EXPECT_NEAR(listed_charge(dir, 2).real(), 0.0, 1e-3);
  const double high = highest_resultant(shield);
  EXPECT_GT(high, 100.0);
  EXPECT_LT(high, 115.0);
}

// Two wires of radius a = 0.05 m, 1 m apart and 1 m above the plane, at
// +100 V and -100 V: with the potential coefficients of thin wires,
// q = 2 pi eps0 V / (ln(2h/a) - ln(D'/D)), D' the distance to the other
// wire's image; the wires' own proximity changes it by about (a/D)^2.
void check_planar_conductors(const fs::path& dir) {
  const double a = 0.05, h = 1.0, d = 1.0, v = 100.0;
  const double q_pc = 2 * kPi * kEps0 * v / (std::log(2 * h / a) - std::log(std::hypot(d, 2 * h) / d)) * 1e12;
  EXPECT_NEAR(listed_charge(dir, 1).real(), q_pc, 5e-3 * q_pc);
  EXPECT_NEAR(listed_charge(dir, 2).real(), -q_pc, 5e-3 * q_pc);
}

// A wire of r = 2 mm in a coaxial cylinder of R = 2 cm at 10 kV: the stress
// V / (r ln(R/r)) at every node, and corona in air starts within 10 % of
// Peek's E_c = 31 (1 + 0.308 / sqrt(r/cm)) kV/cm, at E_c r ln(R/r).
void check_corona_wire(const fs::path& dir) {
  const double r = 0.002, big_r = 0.02, v = 10000.0;
  for (const TableRow& row : read_table(dir / "wire"))
    EXPECT_NEAR(row.resultant, v / (r * std::log(big_r / r)), 1e-4 * v / (r * std::log(big_r / r)));
  const ProgramResult inception = run_program(ferrinl_path(), {"--inception", "air"}, dir);
  ASSERT_EQ(inception.status, 0) << inception.err;
  const double peek = 31e5 * (1.0 + 0.308 / std::sqrt(r * 100.0)) * r * std::log(big_r / r);
  const std::string text = read_file(dir / "norvex.inc");
  const std::string key = "# inception_voltage_v 1 ";
  const auto at = text.find(key);
  ASSERT_NE(at, std::string::npos) << text.substr(0, 400);
  EXPECT_NEAR(std::stod(text.substr(at + key.size())), peek, 0.10 * peek);
}

const std::vector<ExampleCase>& example_cases() {
  static const std::vector<ExampleCase> cases{
      {"sphere_plane", {"b1s1"}, check_sphere_plane},
      {"rod_plane", {"rod"}, check_rod_plane},
      {"post_insulator", {"electrode", "insulator_air", "insulator_solid"}, check_post_insulator},
      {"coated_conductor", {"conductor", "coating_air", "coating_inside"}, check_coated_conductor},
      {"floating_shield", {"live", "shield"}, check_floating_shield},
      {"planar_conductors", {"wire_plus", "wire_minus"}, check_planar_conductors},
      {"corona_wire", {"wire", "cylinder"}, check_corona_wire},
  };
  return cases;
}

// Test names and failure messages show the folder, not the record's bytes.
void PrintTo(const ExampleCase& c, std::ostream* out) { *out << c.folder; }

class ExampleRun : public ::testing::TestWithParam<ExampleCase> {};

}  // namespace

TEST_P(ExampleRun, solves_writes_its_results_and_matches_the_physics) {
  const ExampleCase& c = GetParam();
  ScratchDir dir;
  const fs::path work = dir / "run";
  ASSERT_NO_FATAL_FAILURE(solve_copy(c.folder, work));
  std::vector<std::string> files{"norvex.out", "norvex.con", "norvex.q", "norvex.rsl"};
  files.insert(files.end(), c.tables.begin(), c.tables.end());
  for (const std::string& name : files) {
    EXPECT_TRUE(fs::exists(work / name) && fs::file_size(work / name) > 0) << name;
  }
  const std::string report = read_file(work / "norvex.out");
  EXPECT_NE(report.find("Maximum stress in the system occurs at"), std::string::npos);
  // The closing note of the solution's check: a sound solve meets its own
  // conditions to rounding (measured below 1e-14), far inside the bound.
  const std::string label = "Largest residual = ";
  const auto at = report.find(label);
  ASSERT_NE(at, std::string::npos) << "no check of the solution in norvex.out";
  EXPECT_LT(std::stod(report.substr(at + label.size())), 1e-9);
  EXPECT_NE(report.find("(bound 1.0e-06;", at), std::string::npos);
  c.check(work);
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleRun, ::testing::ValuesIn(example_cases()),
                         [](const ::testing::TestParamInfo<ExampleCase>& p) { return p.param.folder; });

// A new example folder must be run here too (or, with a "vferrin.in", by the
// driver's example test), and every example has its README.
TEST(Examples, every_example_folder_is_run_and_documented) {
  std::set<std::string> covered;
  for (const ExampleCase& c : example_cases()) covered.insert(c.folder);
  int folders = 0;
  for (const auto& entry : fs::directory_iterator(source_dir() / "examples")) {
    if (!entry.is_directory()) continue;
    const std::string name = entry.path().filename().string();
    // The Python scripts build their problems in code (and are run by the Python tests).
    if (name == "python") continue;
    ++folders;
    SCOPED_TRACE(name);
    EXPECT_TRUE(fs::exists(entry.path() / "norvex.in"));
    EXPECT_TRUE(fs::exists(entry.path() / "fnam.in"));
    EXPECT_TRUE(fs::exists(entry.path() / "README.md"));
    if (!fs::exists(entry.path() / "vferrin.in")) {
      EXPECT_EQ(covered.count(name), 1u) << "not run by this test";
    }
  }
  EXPECT_GE(folders, 7);
}
