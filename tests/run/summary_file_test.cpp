// The summary "norvex.sum": its numbers agree with the report and the
// per-boundary tables of every example, the free charge of a coated
// conductor obeys Gauss's law, a coaxial arrangement carries its analytic
// charge and the sphere above the plane has the capacitance of the image
// series.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "solver/run/engineering_units.h"
#include "tests/support/small_problems.h"
#include "tests/support/test_support.h"

using namespace test_support;
namespace fs = std::filesystem;

namespace {

constexpr double kEps0 = 8.852e-12;  // F/m, the solver's permittivity of free space
const double kPi = 4.0 * std::atan(1.0);

// One "  label   value" line of the summary.
struct SummaryLine {
  std::string section;  // "Boundary 2", "Highest stress of the system", ...
  std::string label;
  std::string value;
};

std::string trim(const std::string& s) {
  const std::size_t a = s.find_first_not_of(' ');
  const std::size_t b = s.find_last_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

std::vector<SummaryLine> read_summary(const fs::path& file) {
  std::vector<SummaryLine> lines;
  std::string section;
  for (const std::string& line : read_lines(file)) {
    if (line.empty()) continue;
    if (line.rfind("  ", 0) != 0) {
      section = line.substr(0, line.find(':'));
      continue;
    }
    lines.push_back({section, trim(line.substr(0, 30)), line.substr(30)});
  }
  return lines;
}

// The value of the k-th line (from 0) with this label in this section.
std::string find_value(const std::vector<SummaryLine>& lines, const std::string& section, const std::string& label,
                       int k = 0) {
  for (const SummaryLine& l : lines)
    if (l.section == section && l.label == label && k-- == 0) return l.value;
  ADD_FAILURE() << "no line \"" << label << "\" in section \"" << section << "\"";
  return "";
}

// "1.71320 kV/m ..." -> 1713.20 (the base unit).
double parse_quantity(const std::string& text) {
  std::istringstream in(text);
  double v = 0;
  std::string unit;
  in >> v >> unit;
  if (!unit.empty() && unit.back() == ',') unit.pop_back();
  static const std::map<char, double> prefix = {{'f', 1e-15}, {'p', 1e-12}, {'n', 1e-9}, {'u', 1e-6}, {'m', 1e-3},
                                                {'k', 1e3},   {'M', 1e6},   {'G', 1e9},  {'T', 1e12}};
  // A bare unit ("V/m", "m", "V", "C", "F") has no prefix; "mm" and "m/..."
  // start with the milli prefix only when more follows than the unit.
  static const std::vector<std::string> units = {"V/m", "V", "C/m", "C", "F/m", "F", "m"};
  for (const std::string& u : units)
    if (unit == u) return v;
  for (const std::string& u : units)
    if (unit.size() == u.size() + 1 && unit.substr(1) == u && prefix.count(unit[0])) return v * prefix.at(unit[0]);
  ADD_FAILURE() << "no quantity in \"" << text << "\"";
  return 0;
}

int parse_node(const std::string& text) {
  const std::size_t at = text.find("at node ");
  if (at == std::string::npos) {
    ADD_FAILURE() << "no node in \"" << text << "\"";
    return -1;
  }
  return std::atoi(text.c_str() + at + 8);
}

// Six significant digits in the summary against six decimals in the report.
void expect_same(double summary, double report, const std::string& what) {
  EXPECT_NEAR(summary, report, 6e-6 * std::fabs(report) + 2e-6) << what;
}

struct ReportStress {
  double value = 0;
  int node = 0;
};

// The highest stresses of the report, per boundary in order of its lines.
std::vector<std::vector<ReportStress>> report_highest(const std::string& out) {
  std::vector<std::vector<ReportStress>> result;
  std::size_t at = out.find("Highest stresses on the boundaries");
  const std::size_t end = out.find("Maximum stress in the system", at);
  std::istringstream in(out.substr(at, end - at));
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("On Boundary", 0) == 0) result.emplace_back();
    const std::size_t eq = line.find("Stress =");
    const std::size_t eq2 = line.find("Stress ) =");
    if (eq == std::string::npos && eq2 == std::string::npos) continue;
    const std::size_t from = eq2 != std::string::npos ? eq2 + 10 : eq + 8;
    ReportStress s;
    s.value = std::strtod(line.c_str() + from, nullptr);
    s.node = std::atoi(line.c_str() + line.find("node") + 4);
    result.back().push_back(s);
  }
  return result;
}

double report_number_after(const std::string& out, const std::string& marker, int k = 0) {
  std::size_t at = out.find(marker);
  while (at != std::string::npos && k-- > 0) at = out.find(marker, at + 1);
  if (at == std::string::npos) {
    ADD_FAILURE() << "no \"" << marker << "\" in norvex.out";
    return 0;
  }
  return std::strtod(out.c_str() + at + marker.size(), nullptr);
}

std::vector<double> table_column(const fs::path& file, int column) {
  std::vector<double> values;
  for (const std::string& line : read_lines(file)) {
    std::istringstream in(line);
    double v[5] = {};
    if (in >> v[0] >> v[1] >> v[2] >> v[3] >> v[4]) values.push_back(v[column]);
  }
  return values;
}

double largest(const std::vector<double>& v) {
  double m = 0;
  for (double x : v) m = std::max(m, std::fabs(x));
  return m;
}

ProgramResult solve(const fs::path& dir) { return run_program(ferrinl_path(), {"-1"}, dir); }

TEST(SummaryFile, agrees_with_the_report_and_the_tables_of_every_example) {
  for (const fs::directory_entry& example : fs::directory_iterator(source_dir() / "examples")) {
    if (!fs::exists(example.path() / "norvex.in")) continue;
    const std::string name = example.path().filename().string();
    SCOPED_TRACE(name);
    ScratchDir dir;
    fs::copy(example.path(), dir.path(), fs::copy_options::recursive);
    const ProgramResult r = solve(dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string sum = read_file(dir / "norvex.sum");
    EXPECT_NE(r.out.find(sum), std::string::npos) << "the console shows the summary";
    const std::vector<SummaryLine> lines = read_summary(dir / "norvex.sum");
    const std::string out = read_file(dir / "norvex.out");
    const auto highest = report_highest(out);
    std::istringstream names(read_file(dir / "fnam.in"));
    const bool ac = out.find("Maximum stress occurs at time instant") != std::string::npos ||
                    sum.find("a.c.") != std::string::npos;

    for (std::size_t b = 0; b < highest.size(); ++b) {
      const std::string section = "Boundary " + std::to_string(b + 1);
      SCOPED_TRACE(section);
      std::string side1, side2;
      names >> side1 >> side2;
      const bool interface = highest[b].size() == 6;
      if (interface) {
        const char* labels[3] = {"highest resultant", "highest normal", "highest tangential"};
        for (int k = 0; k < 6; ++k) {
          const std::string label = k == 0 ? "side 1, highest resultant" : k == 3 ? "side 2, highest resultant"
                                                                                   : labels[k % 3];
          const std::string v = find_value(lines, section, label, k == 0 || k == 3 ? 0 : k / 3);
          expect_same(parse_quantity(v), highest[b][std::size_t(k)].value, label);
          EXPECT_EQ(parse_node(v), highest[b][std::size_t(k)].node) << label;
        }
        expect_same(parse_quantity(find_value(lines, section, "side 2, highest resultant")),
                    largest(table_column(dir / side2, 2)), "side 2 table");
      } else {
        const std::string v = find_value(lines, section, "highest stress");
        expect_same(parse_quantity(v), highest[b][0].value, "conductor");
        EXPECT_EQ(parse_node(v), highest[b][0].node);
        const std::string pot = find_value(lines, section, out.find("Floating") != std::string::npos &&
                                                                   sum.find(section + ": floating") != std::string::npos
                                                               ? "potential (computed)"
                                                               : "potential");
        expect_same(std::fabs(parse_quantity(pot)), table_column(dir / side1, 1).front(), "potential");
      }
      expect_same(parse_quantity(find_value(lines, section, interface ? "side 1, highest resultant" : "highest stress")),
                  largest(table_column(dir / side1, 2)), "side 1 table");
      // The report's charge in pC; the summary's in C, as a magnitude for a.c.
      char marker[64];
      std::snprintf(marker, sizeof marker, "Charge on Boundary %3d\t=\t", int(b + 1));
      const double re = report_number_after(out, marker);
      std::istringstream after(out.substr(out.find(marker) + std::string(marker).size()));
      double pre = 0, pim = 0;
      after >> pre >> pim;
      const double report_pc = ac ? std::hypot(pre, pim) : re;
      const double summary_pc = parse_quantity(find_value(lines, section, "total charge")) * 1e12;
      EXPECT_NEAR(summary_pc, report_pc, 6e-6 * std::fabs(report_pc) + 2e-6) << "total charge";
    }
    const std::string peak = find_value(lines, "Highest stress of the system", "resultant");
    expect_same(parse_quantity(peak), report_number_after(out, "Resultant Stress = "), "system");
    const std::string where = find_value(lines, "Highest stress of the system", "where");
    EXPECT_EQ(parse_node(where), int(report_number_after(out, "occurs at :\n\nNode = ")));
    if (out.find("time instant") != std::string::npos) {
      const double instant = report_number_after(out, "time instant ");
      const std::string er = find_value(lines, "Highest stress of the system", sum.find("(x, y)") != std::string::npos ? "Ex" : "Er");
      EXPECT_NE(er.find("time instant " + std::to_string(instant).substr(0, 6)), std::string::npos) << er;
    }
  }
}

// Reads the first quantity of a labelled line of a solved directory's summary.
double summary_quantity(const fs::path& dir, const std::string& section, const std::string& label) {
  return parse_quantity(find_value(read_summary(dir / "norvex.sum"), section, label));
}

// A conductor of radius 0.1 m at 100 V in a coating to 0.2 m of relative
// permittivity 4, in air, axis 3 m above the plane (planar, d.c.); with and
// without a grounded outer conductor of radius 0.4 m around it.
std::string coated_conductor(bool outer) {
  return std::string("0 0 0 0.0\n") + (outer ? "3\n1 2 1\n" : "2\n1 2\n") +
         "1 1 100.0\n4 48 0.0 3.0 0.1 0.1 0.0 360.0\n"
         "1 1 1.0 4.0\n4 48 0.0 3.0 0.2 0.2 0.0 360.0\n" +
         (outer ? "1 1 0.0\n4 64 0.0 3.0 0.4 0.4 360.0 0.0\n" : "");
}

// Gauss's law on a surface in the air round the coating: it encloses the
// free charge of the conductor, and the total charge of the conductor and
// of both faces of the coating (the interface).
TEST(SummaryFile, free_charge_of_a_coated_conductor_is_its_total_plus_the_coating_charge) {
  for (const bool outer : {false, true}) {
    SCOPED_TRACE(outer ? "inside a grounded cylinder" : "above the plane");
    ScratchDir dir;
    write_file(dir / "norvex.in", coated_conductor(outer));
    write_file(dir / "fnam.in", "c c i1 i2 o o\n");
    const ProgramResult r = solve(dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    const double free = summary_quantity(dir.path(), "Boundary 1", "free charge");
    const double total = summary_quantity(dir.path(), "Boundary 1", "total charge");
    const double coating = summary_quantity(dir.path(), "Boundary 2", "total charge");
    EXPECT_NEAR(free, total + coating, 1e-4 * free);
    EXPECT_GT(free, 3.0 * total) << "the polarisation of the coating hides most of the free charge";
  }
}

// Inside the grounded cylinder the field is that of coaxial cylinders:
// Q' = 2 pi eps0 V / (ln(b/a)/eps_r + ln(c/b)), and with one live
// conductor the capacitance to ground is Q'/V.
TEST(SummaryFile, coaxial_free_charge_and_capacitance_match_the_analytic_values) {
  ScratchDir dir;
  write_file(dir / "norvex.in", coated_conductor(true));
  write_file(dir / "fnam.in", "c c i1 i2 o o\n");
  ASSERT_EQ(solve(dir.path()).status, 0);
  const double capacitance = 2 * kPi * kEps0 / (std::log(2.0) / 4.0 + std::log(2.0));
  EXPECT_NEAR(summary_quantity(dir.path(), "Boundary 1", "free charge"), 100.0 * capacitance, 5e-3 * 100.0 * capacitance);
  EXPECT_NEAR(summary_quantity(dir.path(), "Capacitance to ground", "boundary 1"), capacitance, 5e-3 * capacitance);
}

// Sphere radius a, centre h above the plane: C = 4 pi eps0 a sinh(alpha)
// sum 1/sinh(n alpha), cosh(alpha) = h/a.
TEST(SummaryFile, sphere_above_the_plane_has_the_capacitance_of_the_image_series) {
  ScratchDir dir;
  fs::copy(source_dir() / "examples" / "sphere_plane", dir.path(), fs::copy_options::recursive);
  ASSERT_EQ(solve(dir.path()).status, 0);
  const double a = 1.0, h = 2.0, alpha = std::acosh(h / a);
  double series = 0;
  for (int n = 1; n < 200; ++n) series += 1.0 / std::sinh(n * alpha);
  const double capacitance = 4 * kPi * kEps0 * a * std::sinh(alpha) * series;
  EXPECT_NEAR(summary_quantity(dir.path(), "Capacitance to ground", "boundary 1"), capacitance, 1e-3 * capacitance);
  // Mean field 100 V over the 1 m gap to the plane, over the highest stress.
  const double peak = summary_quantity(dir.path(), "Boundary 1", "highest stress");
  EXPECT_NEAR(std::atof(find_value(read_summary(dir / "norvex.sum"), "Field utilisation factor (mean field V/d over the highest stress)", "factor").c_str()),
              100.0 / peak, 1e-5);
}

TEST(SummaryFile, a_solving_run_prints_it_and_a_run_on_stored_results_writes_none) {
  ScratchDir dir;
  write_file(dir / "norvex.in", small_problems::sphere_above_plane(12));
  write_file(dir / "fnam.in", "s s\n");
  const ProgramResult solved = solve(dir.path());
  ASSERT_EQ(solved.status, 0) << solved.err;
  EXPECT_NE(solved.out.find("Summary of the solution"), std::string::npos);
  fs::remove(dir / "norvex.sum");
  write_file(dir / "norvex.in", "0 1 1 0.0\n1\n1\n0 1 100.0\n4 12 0.0 2.0 1.0 1.0 -90.0 90.0\n");
  const ProgramResult stored = solve(dir.path());
  ASSERT_EQ(stored.status, 0) << stored.err;
  EXPECT_EQ(stored.out.find("Summary"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "norvex.sum"));
}

TEST(EngineeringUnits, six_significant_digits_with_the_prefix_of_the_mantissa) {
  struct Case {
    double value;
    const char* unit;
    const char* text;
  };
  const Case cases[] = {
      {1713.2, "V/m", "1.71320 kV/m"},   {0.0, "V/m", "0 V/m"},           {-1.92951e-9, "C/m", "-1.92951 nC/m"},
      {999.9996, "V", "1.00000 kV"},     {149.176e-12, "F", "149.176 pF"}, {0.3, "m", "300.000 mm"},
      {2.5e-20, "C", "2.50000e-20 C"},   {8.5e6, "V/m", "8.50000 MV/m"},
  };
  for (const Case& c : cases) EXPECT_EQ(with_prefix(c.value, c.unit), c.text) << c.value;
  EXPECT_EQ(stress_text(1713.2), "1.71320 kV/m = 0.0017132 kV/mm");
}

}  // namespace
