// Discharge inception on the stored results: the gas coefficients, the
// streamer integral along a line, the command line, and the whole run
// against the measured engineering laws (Peek's law for smooth wires in
// air, the critical reduced field of SF6) with the default coefficients
// and streamer constants.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "solver/plots/gas_ionization.h"
#include "solver/plots/ionization_integral.h"
#include "tests/support/test_support.h"

namespace {

using namespace test_support;

// ---- the gases ----

TEST(GasIonization, critical_fields_scale_with_the_density) {
  const Gas air = *find_gas("air");
  const Gas sf6 = *find_gas("SF6");
  EXPECT_TRUE(find_gas("Sf6") && find_gas("AIR"));
  EXPECT_FALSE(find_gas("nitrogen"));
  // Air: the uniform-field breakdown of about 25 kV/cm at 1 bar; SF6: 89
  // kV/(cm bar).
  EXPECT_NEAR(critical_field(air, 1.0), 25.89e5, 0.01e5);
  EXPECT_DOUBLE_EQ(critical_field(sf6, 1.0), 89e5);
  EXPECT_DOUBLE_EQ(relative_density(4.0, 20.0), 4.0);
  EXPECT_NEAR(relative_density(1.0, 80.0), 293.15 / 353.15, 1e-12);
  for (const Gas& g : {air, sf6}) {
    // alpha_eff / N is a function of E / N alone: at twice the density and
    // twice the field the coefficient doubles; nothing below critical.
    const double e = 1.7 * critical_field(g, 1.0);
    EXPECT_NEAR(effective_ionization(g, 2.0 * e, 2.0), 2.0 * effective_ionization(g, e, 1.0),
                1e-9 * effective_ionization(g, e, 1.0));
    EXPECT_EQ(effective_ionization(g, 0.999 * critical_field(g, 3.0), 3.0), 0.0);
    EXPECT_GT(effective_ionization(g, 1.001 * critical_field(g, 3.0), 3.0), 0.0);
  }
}

// ---- the streamer integral along a line ----

// SF6's coefficient is linear in the field, so a field that falls linearly
// along the line gives an alpha_eff that the trapezoids integrate exactly.
std::vector<LineSample> falling_line(double e0, double slope, int n, double length, int insulator_from = -1) {
  std::vector<LineSample> s;
  for (int i = 0; i < n; ++i) {
    const double x = length * i / (n - 1);
    s.push_back(LineSample{x, e0 - slope * x, insulator_from < 0 || i < insulator_from});
  }
  return s;
}

TEST(IonizationIntegral, zone_ends_where_the_field_falls_to_critical_or_the_gas_ends) {
  const Gas sf6 = *find_gas("SF6");
  const double ec = critical_field(sf6, 1.0), k = 27.7e-3;
  // Field 2 Ec at the start, falling by Ec per cm: the zone is 1 cm long and
  // the integral k Ec 1 cm / 2, for any factor the zone scales as found.
  const std::vector<LineSample> line = falling_line(2.0 * ec, ec / 0.01, 7, 0.03);
  const IonizationZone z = ionization_zone(line, 0, sf6, 1.0, 1.0);
  EXPECT_NEAR(z.length, 0.01, 1e-12);
  EXPECT_NEAR(z.integral, 0.5 * k * ec * 0.01, 1e-9 * k * ec * 0.01);
  // An insulator from the third sample on cuts the zone at the second, the
  // last in the gas, before the field falls to critical.
  for (const int n : {7, 13}) {
    const std::vector<LineSample> cut = falling_line(2.0 * ec, ec / 0.01, n, 0.03, 2);
    const IonizationZone c = ionization_zone(cut, 0, sf6, 1.0, 1.0);
    EXPECT_NEAR(c.to, cut[1].s, 1e-12);
    EXPECT_NEAR(c.integral, k * (ec * cut[1].s - 0.5 * ec / 0.01 * cut[1].s * cut[1].s), 1e-9 * c.integral);
  }
  // The zone spreads both ways from a start in the middle.
  const std::vector<LineSample> flat = falling_line(1.5 * ec, 0.0, 5, 0.02);
  EXPECT_NEAR(ionization_zone(flat, 2, sf6, 1.0, 1.0).length, 0.02, 1e-12);
  // Nothing at a start below critical.
  EXPECT_EQ(ionization_zone(line, 0, sf6, 1.0, 0.49).integral, 0.0);
}

TEST(IonizationIntegral, factor_solves_the_uniform_gap_in_closed_form) {
  // A uniform field E over d: k (f E - Ec) d = K, f = (K / (k d) + Ec) / E.
  const Gas sf6 = *find_gas("SF6");
  const double ec = critical_field(sf6, 2.0), k = 27.7e-3, d = 0.005, e = 1e6;
  const std::vector<LineSample> gap = falling_line(e, 0.0, 3, d);
  const std::optional<double> f = inception_factor(gap, 0, sf6, 2.0, 10.5, 1e3);
  ASSERT_TRUE(f);
  EXPECT_NEAR(*f, (10.5 / (k * d) + ec) / e, 1e-10 * *f);
  // Doubling the field halves the factor.
  const std::vector<LineSample> doubled = falling_line(2.0 * e, 0.0, 3, d);
  EXPECT_NEAR(*inception_factor(doubled, 0, sf6, 2.0, 10.5, 1e3), 0.5 * *f, 1e-10 * *f);
  // None within a bound below it.
  EXPECT_FALSE(inception_factor(gap, 0, sf6, 2.0, 10.5, 0.99 * *f));
}

// ---- the whole run ----

struct InceptionRun {
  ProgramResult result;
  std::map<std::string, std::string> header;  // "# name value" lines of norvex.inc
  std::vector<std::vector<double>> rows;
};

InceptionRun solve_and_incept(const ScratchDir& dir, const std::string& problem, const std::string& names,
                     const std::vector<std::string>& options) {
  write_file(dir / "norvex.in", problem);
  write_file(dir / "fnam.in", names);
  InceptionRun run;
  const ProgramResult solved = run_program(ferrinl_path(), {"-1"}, dir.path());
  EXPECT_EQ(solved.status, 0) << solved.err;
  std::vector<std::string> arguments{"--inception"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  run.result = run_program(ferrinl_path(), arguments, dir.path());
  for (const std::string& line : read_lines(dir / "norvex.inc")) {
    std::istringstream in(line);
    if (line.rfind("# ", 0) == 0) {
      std::string hash, name, rest;
      in >> hash >> name;
      std::getline(in, rest);
      run.header[name] = rest;
    } else {
      std::vector<double> row;
      double v;
      while (in >> v) row.push_back(v);
      run.rows.push_back(row);
    }
  }
  return run;
}

double value(const InceptionRun& run, const std::string& name) {
  const auto at = run.header.find(name);
  if (at == run.header.end()) {
    ADD_FAILURE() << "norvex.inc has no " << name;
    return std::nan("");
  }
  return std::stod(at->second);
}

// A wire of radius r (m) inside a grounded coaxial cylinder of radius 10 r
// (traversed clockwise, so that its outer side faces the gas inside),
// centred 20 r above the plane, which the cylinder shields. Field type 0 or
// 1 (a.c., the wire's potential at `phase` degrees).
std::string coaxial_wire(double r, double volts, int field_type = 0, double phase = 0.0) {
  std::ostringstream p;
  p.precision(12);
  p << field_type << " 0 0 0.0\n2\n1 1\n1 1 " << volts;
  if (field_type != 0) p << ' ' << phase;
  p << "\n4 40 0.0 " << 20.0 * r << ' ' << r << ' ' << r << " 0.0 360.0\n1 1 0.0";
  if (field_type != 0) p << " 0.0";
  p << "\n4 120 0.0 " << 20.0 * r << ' ' << 10.0 * r << ' ' << 10.0 * r << " 360.0 0.0\n";
  return p.str();
}
const char* coaxial_names = "w1 w2 c1 c2\n";

TEST(DischargeInception, smooth_wires_in_air_follow_peeks_law) {
  for (const double r_cm : {0.05, 0.2, 1.0, 5.0}) {
    SCOPED_TRACE("wire radius " + std::to_string(r_cm) + " cm");
    ScratchDir dir;
    const double r = 0.01 * r_cm;
    const InceptionRun run = solve_and_incept(dir, coaxial_wire(r, 1000.0), coaxial_names, {"air"});
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    // Peek: E_c = 31 (1 + 0.308 / sqrt(r / cm)) kV/cm at 1 atm, 25 degC.
    const double peek = 31e5 * (1.0 + 0.308 / std::sqrt(r_cm));
    const double surface = value(run, "highest_surface_field_at_inception_v_per_m");
    std::printf("r = %g cm: surface field at inception %.4g kV/cm, Peek %.4g kV/cm (%+.1f %%)\n", r_cm,
                surface * 1e-5, peek * 1e-5, 100.0 * (surface / peek - 1.0));
    EXPECT_NEAR(surface, peek, 0.10 * peek);
    std::istringstream voltage(run.header.at("inception_voltage_v"));
    int conductor = 0;
    double v = 0.0;
    voltage >> conductor >> v;
    EXPECT_EQ(conductor, 1);
    EXPECT_NEAR(v, peek * r * std::log(10.0), 0.10 * peek * r * std::log(10.0));
    EXPECT_NEAR(value(run, "zone_integral"), 9.15, 1e-6);
    EXPECT_NE(run.header.at("start").find("conductor 1"), std::string::npos);
  }
}

// A sphere of radius a (m) with its lowest point `gap` above the plane
// (axisymmetric), at 1000 V.
std::string sphere_over_plane(double a, double gap, int elements, double volts = 1000.0) {
  std::ostringstream p;
  p.precision(12);
  p << "0 1 0 0.0\n1\n1\n0 1 " << volts << "\n4 " << elements << " 0.0 " << a + gap << ' ' << a << ' ' << a
    << " -90.0 90.0\n";
  return p.str();
}

TEST(DischargeInception, sf6_incepts_at_its_critical_reduced_field_in_a_nearly_uniform_gap) {
  struct Case {
    double bar;
    double a, gap;  // m
    int elements;
    bool uniform;
  };
  // A large sphere 1 cm above the plane (field factor about 1.03) and a
  // small one 5 cm above it.
  for (const Case c : {Case{1.0, 0.25, 0.01, 120, true}, Case{4.0, 0.25, 0.01, 120, true},
                       Case{1.0, 0.001, 0.05, 40, false}, Case{4.0, 0.001, 0.05, 40, false}}) {
    SCOPED_TRACE(std::to_string(c.bar) + " bar, sphere radius " + std::to_string(c.a));
    ScratchDir dir;
    const InceptionRun run = solve_and_incept(dir, sphere_over_plane(c.a, c.gap, c.elements), "s1 s2\n",
                                     {"SF6", "--pressure", std::to_string(c.bar)});
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    const double highest = value(run, "highest_surface_field_at_inception_v_per_m");
    const double critical = 89e5 * c.bar;
    std::printf("SF6 %g bar, sphere %g m, gap %g m: %.4g kV/cm at inception, critical %.4g kV/cm\n", c.bar, c.a,
                c.gap, highest * 1e-5, critical * 1e-5);
    if (c.uniform)
      EXPECT_NEAR(highest, critical, 0.05 * critical);
    else
      EXPECT_GT(highest, 1.2 * critical);
    EXPECT_NEAR(value(run, "zone_integral"), 10.5, 1e-6);
  }
}

TEST(DischargeInception, doubling_the_applied_voltage_halves_the_factor) {
  // A sphere of 5 mm radius 2 cm above the plane: one highest stress, at
  // its lowest point.
  ScratchDir one, two;
  const InceptionRun at_1kv = solve_and_incept(one, sphere_over_plane(0.005, 0.02, 40, 1000.0), "s1 s2\n", {"air"});
  const InceptionRun at_2kv = solve_and_incept(two, sphere_over_plane(0.005, 0.02, 40, 2000.0), "s1 s2\n", {"air"});
  ASSERT_EQ(at_1kv.result.status, 0) << at_1kv.result.err;
  ASSERT_EQ(at_2kv.result.status, 0) << at_2kv.result.err;
  const double f1 = value(at_1kv, "factor"), f2 = value(at_2kv, "factor");
  EXPECT_NEAR(f2, 0.5 * f1, 1e-9 * f1);
  EXPECT_NEAR(std::stod(at_2kv.header.at("inception_voltage_v").substr(3)),
              std::stod(at_1kv.header.at("inception_voltage_v").substr(3)), 1e-9 * 1000.0 * f1);
  EXPECT_EQ(at_1kv.header.at("start"), at_2kv.header.at("start"));
}

TEST(DischargeInception, ac_fields_incept_at_the_peak_whatever_the_phase) {
  // The a.c. amplitude is the peak: a wire at 1000 V amplitude incepts at
  // the factor of 1000 V d.c., also at a phase whose real part vanishes.
  ScratchDir dc;
  const InceptionRun d = solve_and_incept(dc, coaxial_wire(0.002, 1000.0), coaxial_names, {"air"});
  ASSERT_EQ(d.result.status, 0) << d.result.err;
  for (const double phase : {0.0, 90.0}) {
    ScratchDir ac;
    const InceptionRun a = solve_and_incept(ac, coaxial_wire(0.002, 1000.0, 1, phase), coaxial_names, {"air"});
    ASSERT_EQ(a.result.status, 0) << a.result.err;
    EXPECT_EQ(a.header.at("field"), " ac-peak");
    EXPECT_NEAR(value(a, "factor"), value(d, "factor"), 1e-3 * value(d, "factor")) << "phase " << phase;
  }
}

TEST(DischargeInception, a_coated_conductor_starts_a_surface_discharge_on_its_coating) {
  // A conductor of radius 1 cm in a shell of radius 2 cm and eps_r 4,
  // axisymmetric, 20 cm above the plane: the metal faces the solid, the
  // coating's outer surface the gas, and the critical line starts there
  // and runs in the gas.
  ScratchDir dir;
  const InceptionRun run = solve_and_incept(dir,
                                   "0 1 0 0.0\n2\n1 2\n0 1 1000.0\n4 40 0.0 0.2 0.01 0.01 -90.0 90.0\n"
                                   "0 1 1.0 4.0\n4 40 0.0 0.2 0.02 0.02 -90.0 90.0\n",
                                   "c1 c2 s1 s2\n", {"air"});
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  EXPECT_EQ(run.header.at("start").substr(0, 12), " insulator 2");
  ASSERT_FALSE(run.rows.empty());
  const double from = value(run, "zone_from_m"), to = value(run, "zone_to_m");
  for (const auto& row : run.rows)
    if (row[0] >= from && row[0] <= to) {
      EXPECT_EQ(row[5], 1.0) << "s = " << row[0];
    }
  EXPECT_NE(run.result.out.find("insulator surface"), std::string::npos) << run.result.out;
}

TEST(DischargeInception, one_and_several_threads_give_the_same_critical_line) {
  // The post insulator of the examples, d.c.: electrode edge and insulator
  // surface both start lines.
  const std::string problem = read_file(source_dir() / "examples" / "post_insulator" / "norvex.in");
  std::string files[2];
  for (const char* threads : {"1", "4"}) {
    ScratchDir dir;
    const char* previous = std::getenv("FERRIN_THREADS");
    const std::string kept = previous ? previous : "";
    setenv("FERRIN_THREADS", threads, 1);
    const InceptionRun run = solve_and_incept(dir, problem, "e e2 ia is\n", {"SF6", "--pressure", "3"});
    if (previous) setenv("FERRIN_THREADS", kept.c_str(), 1);
    else unsetenv("FERRIN_THREADS");
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    files[threads[0] == '1' ? 0 : 1] = read_file(dir / "norvex.inc");
  }
  EXPECT_FALSE(files[0].empty());
  EXPECT_TRUE(files[0] == files[1]);
}

TEST(DischargeInception, no_inception_below_the_stated_voltage) {
  // A wire of 0.05 mm with a streamer constant of 100: its ionization zone
  // is too short even at ten times the critical field at its surface.
  ScratchDir dir;
  const InceptionRun run = solve_and_incept(dir, coaxial_wire(5e-5, 1000.0), coaxial_names, {"air", "--k", "100"});
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  EXPECT_EQ(run.header.at("factor"), " none");
  EXPECT_NEAR(value(run, "no_inception_below_factor"), 10.0 * 25.89e5 / 1000.0 * 5e-5 * std::log(10.0),
              0.01 * value(run, "no_inception_below_factor"));
  EXPECT_TRUE(run.rows.empty());
  EXPECT_NE(run.result.out.find("No discharge inception below"), std::string::npos) << run.result.out;
}

TEST(DischargeInception, bad_command_lines_and_unsuitable_results_are_refused) {
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"--inception"}, "--inception needs the gas"},
      {{"--inception", "--pressure", "2"}, "--inception needs the gas"},
      {{"--inception", "neon"}, "unknown gas \"neon\""},
      {{"--inception", "air", "--pressure", "-1"}, "--pressure \"-1\" is not a pressure"},
      {{"--inception", "air", "--pressure", "2bar"}, "--pressure \"2bar\""},
      {{"--inception", "air", "--temperature"}, "--temperature needs a value"},
      {{"--inception", "air", "--k", "0"}, "--k \"0\""},
      {{"--inception", "air", "--k", "9", "--k", "10"}, "--k is given twice"},
      {{"--inception", "air", "--voltage", "3"}, "unknown option \"--voltage\""},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    const ProgramResult r = run_program(ferrinl_path(), c.arguments, dir.path());
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // No stored results to work on.
  ScratchDir empty;
  write_file(empty / "norvex.in", coaxial_wire(0.002, 1000.0));
  const ProgramResult none = run_program(ferrinl_path(), {"--inception", "air"}, empty.path());
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("norvex.q"), std::string::npos) << none.err;
  // A capacitive-resistive field is refused before anything is read.
  ScratchDir cr;
  write_file(cr / "norvex.in", "2 0 0 0.0\n50.0\n1\n1\n1 1 100.0 0.0\n4 40 0.0 3.0 0.1 0.1 0.0 360.0\n");
  const ProgramResult refused = run_program(ferrinl_path(), {"--inception", "SF6"}, cr.path());
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("capacitive-resistive"), std::string::npos) << refused.err;
}

}  // namespace
