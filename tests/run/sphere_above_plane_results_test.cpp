// Whole solver runs that end in the collocation reports, the per-boundary
// tables and the typed-in point dialogue, checked against the image-charge
// solution of a conducting sphere above the grounded plane.
//
// Sphere of radius a, centre at height h, potential V: the charge
// q0 = 4 pi eps0 a V at the centre holds the sphere at V alone; its mirror
// image below the plane is cancelled on the sphere by a Kelvin image inside
// it, whose mirror image needs another, and so on. In units of 4 pi eps0, a
// charge Q at height z_k has the plane image -Q at -z_k, whose Kelvin image is
// Q a / D at height h - a^2 / D, D = h + z_k.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/small_problems.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace test_support;

constexpr double sphere_radius = 1.0;  // m
constexpr double centre_height = 2.0;  // m
constexpr double sphere_potential = 100.0;  // V
// The image series converges geometrically (ratio about 0.27); 40 images are
// far below double precision.
constexpr int image_count = 40;

struct ImageSeries {
  std::vector<double> charge;  // over 4 pi eps0, V m
  std::vector<double> height;  // m, on the axis
};

// Both texts hold the same numbers in the same order, each within tolerance
// (absolute, the unit of the last printed decimal).
void expect_same_numbers(const std::string& got, const std::string& expected, double tolerance) {
  std::istringstream a(got), b(expected);
  double x = 0, y = 0;
  int count = 0;
  while (b >> y) {
    ASSERT_TRUE(a >> x) << "number " << count << " missing";
    EXPECT_NEAR(x, y, tolerance) << "number " << count;
    ++count;
  }
  EXPECT_FALSE(a >> x) << "extra numbers after " << count;
  EXPECT_GT(count, 0);
}

ImageSeries sphere_above_plane_images(double a, double h, double v) {
  ImageSeries s{{a * v}, {h}};
  for (int k = 0; k < image_count; ++k) {
    const double d = h + s.height.back();
    s.charge.push_back(s.charge.back() * a / d);
    s.height.push_back(h - a * a / d);
  }
  return s;
}

// Potential on the axis at height z, each charge with its plane image.
double axis_potential(const ImageSeries& s, double z) {
  double phi = 0.0;
  for (std::size_t k = 0; k < s.charge.size(); ++k)
    phi += s.charge[k] * (1.0 / std::fabs(z - s.height[k]) - 1.0 / std::fabs(z + s.height[k]));
  return phi;
}

// Magnitude of the (axial) field on the axis at height z.
double axis_field(const ImageSeries& s, double z) {
  double ez = 0.0;
  for (std::size_t k = 0; k < s.charge.size(); ++k) {
    const double above = z - s.height[k], below = z + s.height[k];
    ez += s.charge[k] * (above / std::pow(std::fabs(above), 3) - below / std::pow(std::fabs(below), 3));
  }
  return std::fabs(ez);
}

inline double promote(double v) { return v; }
inline int promote(int v) { return v; }

// The sphere as one open boundary: an elliptic arc from the lowest to the
// highest point (-90 to 90 degrees), axisymmetric, d.c.
using small_problems::sphere_above_plane;

// printf into a string, for the lines a file must hold exactly.
template <class... Values>
std::string formatted(const char* format, Values... values) {
  char line[256];
  std::snprintf(line, sizeof line, format, promote(values)...);
  return line;
}

double number_after(const std::string& text, const std::string& label) {
  const auto at = text.find(label);
  if (at == std::string::npos) return std::nan("");
  return std::stod(text.substr(at + label.size()));
}

class SphereAbovePlane : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(dir / "norvex.in", sphere_above_plane(60));
    write_file(dir / "fnam.in", "sphere_s1 sphere_s2\n");
    const auto r = run_program(ferrinl_path(), {"-1"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
  }
  ScratchDir dir;
  const ImageSeries images = sphere_above_plane_images(sphere_radius, centre_height, sphere_potential);
};

TEST_F(SphereAbovePlane, maximum_stress_at_lowest_point_matches_image_series) {
  const double expected = axis_field(images, centre_height - sphere_radius);
  ASSERT_NEAR(expected, 177.03, 0.01);  // the series itself
  const std::string report = read_file(dir / "norvex.out");
  const auto block = report.find("**  Maximum stress in the system occurs at :");
  ASSERT_NE(block, std::string::npos);
  const std::string maximum = report.substr(block);
  // Linear elements may put the maximum on the pole node or its neighbour.
  EXPECT_LE(number_after(maximum, "Node = "), 1.0);
  EXPECT_NEAR(number_after(maximum, "z = "), centre_height - sphere_radius, 0.01);
  EXPECT_NEAR(number_after(maximum, "Resultant Stress = "), expected, 0.005 * expected);
  // The highest stress of the boundary is the same value.
  EXPECT_NEAR(number_after(report, "( = Highest Normal Stress ) =  "), expected, 0.005 * expected);
}

TEST_F(SphereAbovePlane, potential_at_typed_in_axis_points_matches_image_series) {
  const std::vector<double> heights = {0.25, 0.5, 0.75, 0.95};
  std::string input;
  for (double z : heights) input += "0 " + std::to_string(z) + "\ny\n";
  input.back() = 'n';
  const auto r = run_program(ferrinl_path(), {"1"}, dir.path(), input + "\n");
  ASSERT_EQ(r.status, 0) << r.err;
  std::size_t point = 0;
  for (auto at = r.out.find("\nResults of point "); at != std::string::npos;
       at = r.out.find("\nResults of point ", at + 1)) {
    ASSERT_LT(point, heights.size());
    const double z = heights[point];
    int number = 0;
    double potential = 0, er = 0, ez = 0;
    ASSERT_EQ(std::sscanf(r.out.c_str() + at, "\nResults of point %d", &number), 1);
    EXPECT_EQ(number, int(point) + 1);
    const auto values = r.out.find("\nPot = ", at);
    ASSERT_NE(values, std::string::npos);
    ASSERT_EQ(std::sscanf(r.out.c_str() + values, "\nPot = %lf  Er = %lf  Ez = %lf", &potential, &er, &ez), 3);
    const double expected = axis_potential(images, z);
    EXPECT_NEAR(potential, expected, 0.005 * expected) << "z = " << z;
    // On the axis the field has no radial part.
    EXPECT_NEAR(er, 0.0, 1e-3 * axis_field(images, z)) << "z = " << z;
    ++point;
  }
  EXPECT_EQ(point, heights.size()) << r.out;
}

// Inside the conductor the charges of the surface hold the potential of the
// sphere and cancel the field.
TEST_F(SphereAbovePlane, point_inside_the_sphere_sits_at_its_potential_without_field) {
  const auto r = run_program(ferrinl_path(), {"1"}, dir.path(), "0.3 2.2\nn\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto values = r.out.find("\nPot = ");
  ASSERT_NE(values, std::string::npos) << r.out;
  double potential = 0, er = 0, ez = 0;
  ASSERT_EQ(std::sscanf(r.out.c_str() + values, "\nPot = %lf  Er = %lf  Ez = %lf", &potential, &er, &ez), 3);
  EXPECT_NEAR(potential, sphere_potential, 1e-3 * sphere_potential);
  const double surface_field = axis_field(images, centre_height - sphere_radius);
  EXPECT_LT(std::hypot(er, ez), 1e-3 * surface_field);
}

TEST_F(SphereAbovePlane, stored_results_run_repeats_the_reports) {
  const std::string solved_results = read_file(dir / "norvex.rsl");
  const std::string solved_report = read_file(dir / "norvex.out");
  const std::string solved_table = read_file(dir / "sphere_s1");
  const auto r = run_program(ferrinl_path(), {"7"}, dir.path());  // stored results, no option
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir / "norvex.rsl"), solved_results);
  // The table is made again from norvex.rsl as stored (six decimals), so a
  // value may differ from the solving run's in its last printed digit.
  expect_same_numbers(read_file(dir / "sphere_s1"), solved_table, 2e-6);
  const std::string header = "!!\t Potential and stresses at collocation points\t!!";
  const std::string tail = "!!! \n";
  auto section = [&](const std::string& report) {
    const auto from = report.find(header);
    const auto to = report.find(tail, from);
    return from == std::string::npos || to == std::string::npos ? std::string() : report.substr(from, to - from);
  };
  EXPECT_FALSE(section(solved_report).empty());
  EXPECT_EQ(section(read_file(dir / "norvex.out")), section(solved_report));
}

// A solving run of each field type on an electrode sphere with a dielectric
// sheet below it: the files have the layout the driver and the plotting
// tables rely on, and the electrode nodes sit at the electrode's potential.
TEST(SolvingRunReports, each_field_type_writes_the_listings_and_tables) {
  struct Case {
    int field_type;
    const char* header;
    const char* sheet_extra;    // resistivities of field type 2
    const char* segment_extra;  // surface resistivity of field type 2
  };
  for (const Case& c : {Case{0, "0 1 0 0.0", "", ""}, Case{1, "1 1 0 0.0", "", ""},
                        Case{2, "2 1 0 0.0 50.0", " 1e10 1e12", " 1e14"}}) {
    SCOPED_TRACE("field type " + std::to_string(c.field_type));
    ScratchDir dir;
    const std::string phase = c.field_type == 0 ? "" : " 0.0";
    write_file(dir / "norvex.in", std::string(c.header) + "\n2\n1 2\n0 1 100.0" + phase +
                                      "\n4 20 0.0 2.0 1.0 1.0 -90.0 90.0\n0 1 2.0 1.0" + c.sheet_extra + "\n1 6" +
                                      c.segment_extra + " 0.5 0.0 3.0\n");
    write_file(dir / "fnam.in", "sphere_s1 sphere_s2 sheet_s1 sheet_s2\n");
    const auto r = run_program(ferrinl_path(), {"-1"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    constexpr int sphere_nodes = 21, sheet_nodes = 7;

    // "norvex.rsl": the maximum's node, then nine "%.17g   %.17g  " lines per node.
    const auto rsl = read_lines(dir / "norvex.rsl");
    ASSERT_EQ(rsl.size(), std::size_t(1 + 9 * (sphere_nodes + sheet_nodes)));
    EXPECT_EQ(rsl[0], std::to_string(std::stoi(rsl[0]))) << rsl[0];
    for (std::size_t i = 1; i < rsl.size(); ++i) {
      double re = 0, im = 0;
      ASSERT_EQ(std::sscanf(rsl[i].c_str(), "%lf%lf", &re, &im), 2) << rsl[i];
      EXPECT_EQ(rsl[i], formatted("%.17g   %.17g  ", re, im));
    }
    // Every electrode node at 100 V, and in phase.
    for (int n = 0; n < sphere_nodes; ++n) {
      double re = 0, im = 0;
      ASSERT_EQ(std::sscanf(rsl[1 + 9 * n].c_str(), "%lf%lf", &re, &im), 2);
      EXPECT_NEAR(re, 100.0, 0.05) << "node " << n;
      EXPECT_NEAR(im, 0.0, 0.05) << "node " << n;
    }

    // Listing: one block per node under its boundary, then the summaries.
    const std::string report = read_file(dir / "norvex.out");
    const auto listing = report.find("!!\t Potential and stresses at collocation points\t!!\n\n");
    const auto sheet = report.find("\nOn Boundary   2  ---   Dielectric_Dielectric_Boundary\n\n", listing);
    const auto highest = report.find("\n\n---  Highest stresses on the boundaries :\n\n", sheet);
    const auto maximum = report.find("\n**  Maximum stress in the system occurs at :\n\n", highest);
    ASSERT_NE(listing, std::string::npos);
    ASSERT_NE(sheet, std::string::npos);
    ASSERT_NE(highest, std::string::npos);
    ASSERT_NE(maximum, std::string::npos);
    auto count = [&](const std::string& what, std::size_t from, std::size_t to) {
      int found = 0;
      for (auto at = report.find(what, from); at < to; at = report.find(what, at + 1)) ++found;
      return found;
    };
    const bool dc = c.field_type == 0;
    EXPECT_EQ(count(dc ? "Node = " : " -- Node  \t\t Potential    \t\t  Er  \n", listing, sheet), sphere_nodes);
    EXPECT_EQ(count(dc ? "Node = " : " -- Node  \t\t Potential   \n", sheet, highest), sheet_nodes);
    EXPECT_EQ(count("On Boundary 1\t --- \t Conductor Boundary ::\n\n", highest, maximum), 1);
    EXPECT_EQ(count("On Boundary 2\t --- \t Dielectric Boundary ::\n\n", highest, maximum), 1);
    EXPECT_EQ(count("Maximum stress occurs at time instant ", maximum, std::string::npos), dc ? 0 : 1);

    // Tables: one per conductor, two per dielectric boundary, one line per node.
    for (const auto& [name, lines] : {std::pair{"sphere_s1", sphere_nodes}, std::pair{"sheet_s1", sheet_nodes},
                                      std::pair{"sheet_s2", sheet_nodes}}) {
      const auto table = read_lines(dir / name);
      ASSERT_EQ(table.size(), std::size_t(lines)) << name;
      for (std::size_t i = 0; i < table.size(); ++i) {
        int position = 0;
        double v[4] = {};
        ASSERT_EQ(std::sscanf(table[i].c_str(), "%d%lf%lf%lf%lf", &position, &v[0], &v[1], &v[2], &v[3]), 5) << name;
        EXPECT_EQ(position, int(i) + 1) << name;
        EXPECT_EQ(table[i], formatted("%d\t%f\t%f\t%f\t%f", position, v[0], v[1], v[2], v[3])) << name;
      }
    }
    EXPECT_FALSE(fs::exists(dir / "sphere_s2"));
  }
}

}  // namespace
