// The mesh refinement "--refine TOL [--max-nodes N]": each step solves the
// text it writes as norvex.refined.in; the user's directory gets that file,
// norvex.out and norvex.sum. Against closed-form and independent fine
// solutions: the sphere above the plane to 1e-6 with fewer nodes than a
// uniform mesh, a dielectric cylinder under a sphere (a triple junction)
// whose charges settle far sooner than under uniform refinement, and the
// open strip electrode of floating_shield, whose edges are named singular.
// The highest stress in the solid, where no boundary peaks, is estimated
// and met as well. The writer of the refined text is checked on its own: a mesh halved
// everywhere is the file's mesh with every element count doubled.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "solver/problem/parse_problem.h"
#include "solver/run/refined_problem_text.h"
#include "tests/support/small_problems.h"
#include "tests/support/test_support.h"

using namespace test_support;
namespace fs = std::filesystem;

namespace {

// The highest stress of the system from norvex.rsl's full digits (real
// fields), and the node count.
struct Solved {
  double highest_stress = 0.0;
  int nodes = 0;
};
Solved read_solved(const fs::path& dir) {
  std::istringstream rsl(read_file(dir / "norvex.rsl"));
  int max_node = 0;
  rsl >> max_node;
  std::vector<double> v;
  double x = 0;
  while (rsl >> x) v.push_back(x);
  Solved s;
  s.nodes = int(v.size() / 18);
  if (std::size_t(18 * max_node + 4) < v.size()) s.highest_stress = std::hypot(v[18 * max_node + 2], v[18 * max_node + 4]);
  return s;
}

// The highest stress of boundary b (1-based) as norvex.sum lists it, V/m.
double summary_stress(const std::string& sum, int b) {
  const std::size_t at = sum.find("Boundary " + std::to_string(b) + ":");
  const std::size_t line = sum.find("highest stress", at);
  if (at == std::string::npos || line == std::string::npos) {
    ADD_FAILURE() << "no boundary " << b << " in the summary";
    return 0.0;
  }
  std::istringstream in(sum.substr(line + std::string("highest stress").size()));
  double v = 0;
  std::string unit;
  in >> v >> unit;
  return unit == "kV/m" ? 1e3 * v : unit == "MV/m" ? 1e6 * v : v;
}

// Refines the problem in dir, then solves norvex.refined.in with ferrinl -1
// in a second directory: that run must reproduce the last step (its report
// and summary open the refinement's), and norvex.in must be unchanged.
void refine_and_reproduce(const fs::path& dir, const std::vector<std::string>& arguments, const fs::path& again) {
  const std::string problem = read_file(dir / "norvex.in");
  const ProgramResult r = run_program(ferrinl_path(), arguments, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir / "norvex.in"), problem);
  ASSERT_TRUE(fs::exists(dir / "norvex.refined.in"));
  write_file(again / "norvex.in", read_file(dir / "norvex.refined.in"));
  write_file(again / "fnam.in", read_file(dir / "fnam.in"));
  const ProgramResult solved = run_program(ferrinl_path(), {"-1"}, again);
  ASSERT_EQ(solved.status, 0) << solved.err;
  const std::string out = read_file(dir / "norvex.out"), sum = read_file(dir / "norvex.sum");
  const std::string out_again = read_file(again / "norvex.out"), sum_again = read_file(again / "norvex.sum");
  EXPECT_EQ(out.substr(0, out_again.size()), out_again) << "the report of the last step";
  EXPECT_EQ(sum.substr(0, sum_again.size()), sum_again) << "the summary of the last step";
  EXPECT_NE(sum.find("Mesh refinement"), std::string::npos);
}

TEST(RefineToTolerance, sphere_above_plane_meets_the_image_series_with_fewer_nodes_than_a_uniform_mesh) {
  ScratchDir dir, again;
  write_file(dir / "norvex.in", small_problems::sphere_above_plane(20));
  write_file(dir / "fnam.in", "sphere unused\n");
  refine_and_reproduce(dir.path(), {"--refine", "1e-6"}, again.path());
  EXPECT_EQ(files_in(dir.path()),
            (std::set<std::string>{"norvex.in", "fnam.in", "norvex.refined.in", "norvex.out", "norvex.sum"}));
  const Solved s = read_solved(again.path());
  const double exact = small_problems::sphere_above_plane_lowest_stress();
  EXPECT_LT(std::fabs(s.highest_stress - exact) / exact, 1e-6) << s.nodes << " nodes";
  // A uniform mesh needs 570 elements for 1e-6 (its error is 0.32 / N^2).
  EXPECT_LE(s.nodes, 600);
  EXPECT_NE(read_file(dir / "norvex.sum").find("below the tolerance"), std::string::npos);
}

// A sphere of radius 0.25 m, centre 0.75 m up, at 100 V, standing on a
// solid cylinder of permittivity 4, radius 0.1 m, from the plane up to the
// sphere's underside: the insulator's wall meets the sphere in a triple
// junction, where uniform refinement converges the split of the charge at
// first order only (3682 nodes reach 4.8e-4).
std::string sphere_on_insulator(int cap, int sphere, int wall, double permittivity = 4.0) {
  const double pi = 4.0 * std::atan(1.0);
  char angle[40];
  std::snprintf(angle, sizeof angle, "%.17g", -std::acos(0.1 / 0.25) * 180.0 / pi);
  // The wall ends on the sphere's node at that angle, as the reader places
  // it, to the last digit.
  const double u = std::strtod(angle, nullptr) * pi / 180.0;
  const double r = 0.25 * std::cos(u), top = 0.75 + 0.25 * std::sin(u);
  char text[400];
  std::snprintf(text, sizeof text,
                "0 1 0 0.0\n2\n1 2\n0 2 100.0\n4 %d 0.0 0.75 0.25 0.25 -90.0 %s\n"
                "4 %d 0.0 0.75 0.25 0.25 %s 90.0\n0 1 1.0 %g\n5 %d %.17g 0.0 %.17g %.17g\n",
                cap, angle, sphere, angle, permittivity, wall, r, r, top);
  return text;
}

// The text with every segment's element count doubled (segment lines have
// five or more values, the count second).
std::string doubled(const std::string& problem) {
  std::istringstream in(problem);
  std::string line, out;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::vector<std::string> w;
    std::string word;
    while (words >> word) w.push_back(word);
    if (w.size() >= 5) w[1] = std::to_string(2 * std::stoi(w[1]));
    for (std::size_t i = 0; i < w.size(); ++i) out += (i ? " " : "") + w[i];
    out += "\n";
  }
  return out;
}

TEST(RefineToTolerance, charges_at_a_triple_junction_settle_with_far_fewer_nodes_than_under_uniform_refinement) {
  ScratchDir dir, again, finer;
  write_file(dir / "norvex.in", sphere_on_insulator(6, 40, 20));
  write_file(dir / "fnam.in", "a b c d\n");
  refine_and_reproduce(dir.path(), {"--refine", "1e-4"}, again.path());
  const Solved s = read_solved(again.path());
  EXPECT_LT(s.nodes, 3682);
  // Refined further (every element halved once more), the charges of the
  // sphere and of the wall move by less than the tolerance.
  write_file(finer / "norvex.in", doubled(read_file(dir / "norvex.refined.in")));
  write_file(finer / "fnam.in", "a b c d\n");
  const ProgramResult r = run_program(ferrinl_path(), {"-1"}, finer.path());
  ASSERT_EQ(r.status, 0) << r.err;
  const double sphere = listed_charge(again.path(), 1).real(), wall = listed_charge(again.path(), 2).real();
  EXPECT_LT(std::fabs(listed_charge(finer.path(), 1).real() - sphere) / std::fabs(sphere), 1e-4);
  EXPECT_LT(std::fabs(listed_charge(finer.path(), 2).real() - wall) / std::fabs(sphere), 1e-4);
  std::printf("sphere on insulator refined to 1e-4: %d nodes, charges %.6f and %.6f pC\n", s.nodes, sphere, wall);
}

// The last step's row of a medium in the refinement's table: the highest
// stress on its faces (V/m) and its estimated error.
struct MediumRow {
  double stress = 0.0, error = -1.0;
};
MediumRow last_medium_row(const std::string& sum, const std::string& medium) {
  const std::size_t table = sum.find("  step   nodes  medium");
  const std::size_t end = sum.find("est. error of a medium", table);
  if (table == std::string::npos || end == std::string::npos) {
    ADD_FAILURE() << "no table of the media in the summary";
    return {};
  }
  const std::size_t at = sum.rfind(medium + " ", end);
  if (at == std::string::npos || at < table) {
    ADD_FAILURE() << "no row of " << medium;
    return {};
  }
  std::istringstream in(sum.substr(at + medium.size()));
  MediumRow row;
  std::string unit;
  in >> row.stress >> unit >> row.error;
  row.stress *= unit == "kV/m" ? 1e3 : unit == "MV/m" ? 1e6 : 1.0;
  return row;
}

// The highest stress of a medium as the summary's "Highest stress in each
// medium" lists it, V/m.
double summary_medium_stress(const std::string& sum, double permittivity) {
  char label[64];
  std::snprintf(label, sizeof label, "relative permittivity %g ", permittivity);
  const std::size_t section = sum.find("Highest stress in each medium");
  const std::size_t at = sum.find(label, section);
  if (section == std::string::npos || at == std::string::npos) {
    ADD_FAILURE() << "no " << label << "in the summary";
    return 0.0;
  }
  std::istringstream in(sum.substr(at + std::string(label).size()));
  double v = 0;
  std::string unit;
  in >> v >> unit;
  return unit == "kV/m" ? 1e3 * v : unit == "MV/m" ? 1e6 * v : v;
}

// Where the highest stress of the solid is on none of the boundaries' own
// highest stresses: under the sphere on the insulator it is the sphere's
// underside inside the solid (the sphere's own peak is in the air, the
// wall's on its air side), in the post insulator the wall's solid side.
// The refinement estimates it below the tolerance, and an independent
// finer solution (the refined mesh halved twice more) agrees within it. In
// a solid of permittivity 80 its stress is well below the system's highest,
// and only its own estimate keeps the refinement going: stopped by the
// boundaries' estimates alone, it is 1.2e-3 off at a tolerance of 1e-3.
TEST(RefineToTolerance, the_highest_stress_in_the_solid_is_estimated_and_met_where_no_boundary_peaks) {
  struct Case {
    std::string name, problem;
    double permittivity, tolerance;
  };
  const std::string post_insulator = read_file(source_dir() / "examples" / "post_insulator" / "norvex.in");
  const std::vector<Case> cases = {{"sphere on insulator", sphere_on_insulator(6, 40, 20), 4.0, 1e-4},
                                   {"sphere on a solid of permittivity 80", sphere_on_insulator(6, 40, 20, 80.0), 80.0, 1e-3},
                                   {"post insulator", post_insulator, 4.0, 1e-4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir, again, finer;
    write_file(dir / "norvex.in", c.problem);
    write_file(dir / "fnam.in", "a b c d\n");
    const double tolerance = c.tolerance;
    char shown[32];
    std::snprintf(shown, sizeof shown, "%g", tolerance);
    refine_and_reproduce(dir.path(), {"--refine", shown}, again.path());
    const std::string sum = read_file(dir / "norvex.sum");
    EXPECT_NE(sum.find("below the tolerance"), std::string::npos);
    std::snprintf(shown, sizeof shown, "permittivity %g", c.permittivity);
    const MediumRow solid = last_medium_row(sum, shown);
    EXPECT_GE(solid.error, 0.0);
    EXPECT_LT(solid.error, tolerance);
    EXPECT_LT(last_medium_row(sum, "permittivity 1").error, tolerance);
    // The refined mesh solved on its own lists the same value (to the
    // table's six digits).
    EXPECT_NEAR(summary_medium_stress(read_file(again / "norvex.sum"), c.permittivity), solid.stress,
                1e-5 * solid.stress);
    for (int b = 1; b <= 2; ++b)
      EXPECT_GT(std::fabs(summary_stress(sum, b) - solid.stress), 10.0 * tolerance * solid.stress)
          << "boundary " << b << " peaks where the solid does: the case tests nothing new";
    write_file(finer / "norvex.in", doubled(doubled(read_file(dir / "norvex.refined.in"))));
    write_file(finer / "fnam.in", "a b c d\n");
    const ProgramResult r = run_program(ferrinl_path(), {"-1"}, finer.path());
    ASSERT_EQ(r.status, 0) << r.err;
    const double reference = summary_medium_stress(read_file(finer / "norvex.sum"), c.permittivity);
    EXPECT_LT(std::fabs(solid.stress - reference) / reference, tolerance)
        << solid.stress << " V/m refined, " << reference << " V/m finer";
  }
}

TEST(RefineToTolerance, floating_shield_names_the_strip_edges_singular_and_settles_the_shield_and_the_charges) {
  ScratchDir dir, again, fine;
  fs::copy(source_dir() / "examples" / "floating_shield", dir.path(), fs::copy_options::recursive);
  refine_and_reproduce(dir.path(), {"--refine", "1e-3"}, again.path());
  const std::string sum = read_file(dir / "norvex.sum");
  for (const std::string edge : {"Singular point at r = -10 m, z = 2 m", "Singular point at r = 10 m, z = 2 m"})
    EXPECT_NE(sum.find(edge), std::string::npos) << edge;
  EXPECT_NE(sum.find("discharge-inception integral"), std::string::npos) << "what the engineer can do";
  // An independent fine solution: every element count of the file times 16.
  write_file(fine / "norvex.in", "0 0 0 0.0\n2\n1 3\n0 1 100.0\n1 640 2.0 -10.0 10.0\n1 1\n"
                                 "4 640 0.0 1.0 0.25 0.25 0.0 360.0\n");
  write_file(fine / "fnam.in", "a b c d\n");
  const ProgramResult r = run_program(ferrinl_path(), {"-1"}, fine.path());
  ASSERT_EQ(r.status, 0) << r.err;
  const double shield = summary_stress(read_file(fine / "norvex.sum"), 2);
  EXPECT_LT(std::fabs(summary_stress(sum, 2) - shield) / shield, 1e-3);
  const double strip = listed_charge(fine.path(), 1).real();
  EXPECT_LT(std::fabs(listed_charge(again.path(), 1).real() - strip) / std::fabs(strip), 1e-3);
}

TEST(RefineToTolerance, every_example_refines_and_its_refined_mesh_reproduces_the_last_step) {
  for (const std::string example : {"sphere_plane", "post_insulator", "planar_conductors", "rod_plane",
                                    "coated_conductor", "corona_wire", "floating_shield"}) {
    SCOPED_TRACE(example);
    ScratchDir dir, again;
    fs::copy(source_dir() / "examples" / example, dir.path(), fs::copy_options::recursive);
    refine_and_reproduce(dir.path(), {"--refine", "1e-2", "--max-nodes", "1500"}, again.path());
    EXPECT_LE(read_solved(again.path()).nodes, 1500);
  }
}

TEST(RefineToTolerance, the_node_budget_ends_the_refinement_and_the_summary_says_so) {
  ScratchDir dir, again;
  write_file(dir / "norvex.in", small_problems::sphere_above_plane(20));
  write_file(dir / "fnam.in", "sphere unused\n");
  refine_and_reproduce(dir.path(), {"--refine", "1e-9", "--max-nodes", "100"}, again.path());
  EXPECT_LE(read_solved(again.path()).nodes, 100);
  EXPECT_NE(read_file(dir / "norvex.sum").find("node budget of 100 nodes is reached"), std::string::npos);
}

TEST(RefineToTolerance, the_starting_mesh_is_checked_for_memory_as_the_chosen_solver_stores_it) {
  // 60,001 nodes of a capacitive-resistive field: the dense complex matrix
  // needs 57.6 GB, the compressed one under 2 GB. The refinement refuses
  // such a start for memory only when the dense solver is asked for; with
  // the compressed one (chosen or automatic) it reaches the node budget.
  const std::string problem = "2 1 0 0.0 50\n2\n1 2\n0 1 100.0 0.0\n4 30000 0.0 2.0 1.0 1.0 -90.0 90.0\n"
                              "0 1 1.0 4.0 1e25 1e8\n4 29999 1e11 0.0 2.0 1.2 1.2 -90.0 90.0\n";
  struct Case {
    std::vector<std::string> solver;
    const char* refusal;
  };
  const std::vector<Case> cases = {
      {{"--solver", "dense"}, "memory"},
      {{"--solver", "compressed"}, "node budget"},
      {{}, "node budget"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refusal);
    ScratchDir dir;
    write_file(dir / "norvex.in", problem);
    write_file(dir / "fnam.in", "coated unused\n");
    std::vector<std::string> arguments = {"--refine", "1e-3", "--max-nodes", "1000"};
    arguments.insert(arguments.end(), c.solver.begin(), c.solver.end());
    const ProgramResult r = run_program(ferrinl_path(), arguments, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.refusal), std::string::npos) << r.err;
  }
}

TEST(RefineToTolerance, faulty_options_are_refused_with_the_usage_and_touch_no_file) {
  const std::vector<std::vector<std::string>> cases = {
      {"--refine"},
      {"--refine", "0"},
      {"--refine", "1"},
      {"--refine", "abc"},
      {"--refine", "nan"},
      {"--refine", "1e-3", "--max-nodes"},
      {"--refine", "1e-3", "--max-nodes", "1"},
      {"--refine", "1e-3", "--max-nodes", "2.5"},
      {"--refine", "1e-3", "extra"},
      {"--refine", "1e-3", "--max-nodes", "10", "--max-nodes", "20"},
  };
  for (const std::vector<std::string>& arguments : cases) {
    std::string shown;
    for (const std::string& a : arguments) shown += a + " ";
    SCOPED_TRACE(shown);
    ScratchDir dir;
    write_file(dir / "norvex.in", small_problems::sphere_above_plane(20));
    write_file(dir / "fnam.in", "sphere unused\n");
    const ProgramResult r = run_program(ferrinl_path(), arguments, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Usage"), std::string::npos) << r.err;
    EXPECT_EQ(files_in(dir.path()), (std::set<std::string>{"norvex.in", "fnam.in"}));
  }
}

TEST(RefineToTolerance, a_problem_asking_for_stored_results_is_refused) {
  ScratchDir dir;
  write_file(dir / "norvex.in", "0 1 1 0.0\n1\n1\n0 1 100.0\n4 20 0.0 2.0 1.0 1.0 -90.0 90.0\n");
  write_file(dir / "fnam.in", "sphere unused\n");
  const ProgramResult r = run_program(ferrinl_path(), {"--refine", "1e-3"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("stored results"), std::string::npos) << r.err;
  EXPECT_EQ(files_in(dir.path()), (std::set<std::string>{"norvex.in", "fnam.in"}));
}

// Every segment kind, a resistive interface (surface resistivities per
// segment) and an arc after a line: the text of the mesh halved everywhere
// places the nodes of the file read with every count doubled, and the
// file's own mesh places the file's nodes.
TEST(RefinedProblemText, a_mesh_halved_everywhere_is_the_file_with_its_counts_doubled) {
  const std::vector<std::string> problems = {
      small_problems::tiny_problem,
      small_problems::tiny_dc_problem,
      "0 0 0 0.0\n2\n1 2\n0 3 100.0\n5 3 0.0 1.0 1.0 1.0\n3 4 1.0 80.0 1.0 1.6\n4 5 1.5 1.6 0.5 0.5 180.0 0.0\n"
      "0 1 1.0 3.0\n2 6 3.0 0.5 2.5\n",
  };
  for (const std::string& text : problems) {
    SCOPED_TRACE(text);
    const ParsedProblem parsed = parse_problem(text, -1.0);
    RefinedMesh mesh = file_mesh(parsed);
    const ParsedProblem same = parse_problem(refined_problem_text(text, parsed, mesh), -1.0);
    ASSERT_EQ(same.model.last_node, parsed.model.last_node);
    for (int n = 0; n <= parsed.model.last_node; ++n) {
      EXPECT_NEAR(same.model.node_r[n], parsed.model.node_r[n], 1e-12) << n;
      EXPECT_NEAR(same.model.node_z[n], parsed.model.node_z[n], 1e-12) << n;
    }
    for (SegmentMesh& s : mesh.segments) {
      std::vector<double> halved;
      for (std::size_t i = 0; i + 1 < s.breaks.size(); ++i) {
        halved.push_back(s.breaks[i]);
        halved.push_back(0.5 * (s.breaks[i] + s.breaks[i + 1]));
      }
      halved.push_back(1.0);
      s.breaks = halved;
    }
    const std::string refined_text = refined_problem_text(text, parsed, mesh);
    const ParsedProblem refined = parse_problem(refined_text, -1.0);
    check_refined_nodes(parsed, refined, mesh);
    const ParsedProblem twice = parse_problem(text, -1.0, 2);
    ASSERT_EQ(refined.model.last_node, twice.model.last_node);
    EXPECT_EQ(mesh_node_count(parsed, mesh), twice.model.last_node + 1);
    for (int n = 0; n <= twice.model.last_node; ++n) {
      EXPECT_NEAR(refined.model.node_r[n], twice.model.node_r[n], 1e-9) << n;
      EXPECT_NEAR(refined.model.node_z[n], twice.model.node_z[n], 1e-9) << n;
    }
  }
}

}  // namespace
