// What an engineer sees whichever way the contours are written: conductor
// stresses on the medium side, a sheet's both faces, the highest stress in
// each medium, and the mistakes of a new user refused or warned of with the
// place to mend.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "solver/evaluation/phasor_helpers.h"
#include "solver/run/run_state.h"
#include "solver/run/solve_in_directory.h"
#include "solver/run/summarize_results.h"
#include "tests/support/test_support.h"

namespace {

using namespace test_support;
namespace fs = std::filesystem;

// A 2 mm wire at 10 kV inside a grounded cylinder of radius 0.2 m, planar,
// 1 m above the plane; `outer` gives the cylinder's angles.
std::string coaxial(const std::string& outer) {
  // Both circles share the centre (0, 1), so the field between them is the coaxial one with a
  // closed-form answer. Passing "360.0 0.0" instead of "0.0 360.0" keeps the cylinder where it is
  // and only reverses the direction in which its contour is travelled.
  return "0 0 0 0.0\n2\n1 1\n1 1 10000.0\n4 64 0.0 1.0 0.002 0.002 0.0 360.0\n1 1 0.0\n4 240 0.0 1.0 0.2 0.2 " + outer +
         "\n";
}

// Read once, at static initialisation, and shared by the tests below. with_interface depends on
// the exact spelling of one segment line in this example.
const std::string post_insulator = read_file(source_dir() / "examples" / "post_insulator" / "norvex.in");

// Swaps the insulator's wall segment for another one and leaves the rest of the example as it is.
// The 16 is the length of the searched text. If the example no longer holds that text, find gives
// npos and replace throws std::out_of_range, so a case cannot quietly run on the unmodified
// problem.
std::string with_interface(const std::string& segment) {
  std::string text = post_insulator;
  text.replace(text.find("2 30 0.1 0.0 0.3"), 16, segment);
  return text;
}

// The inception voltage of conductor 1 as `ferrinl --inception air` prints it.
double inception_voltage(const fs::path& dir) {
  // The program works on what is in dir, so a problem must have been placed there first; the
  // caller below does that through solve_in_directory.
  const ProgramResult r = run_program(ferrinl_path(), {"--inception", "air"}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  // The searched label is 13 characters long, so the number starts at offset 13, and stod stops at
  // the first character that is not part of it. A missing label gives 0, which then fails the
  // caller's comparison with Peek's law.
  const std::size_t at = r.out.find("conductor 1: ");
  if (at == std::string::npos) return 0.0;
  return std::stod(r.out.substr(at + 13));
}

TEST(RegionsAcceptance, the_coaxial_cylinder_written_either_way_has_the_same_stress_and_inception) {
  const double v = 10000.0, r = 0.002, big_r = 0.2;
  const double exact = v / (big_r * std::log(big_r / r));  // the outer cylinder's field
  // Peek's law for a wire in a coaxial cylinder (air, 1 bar, 20 degC):
  // Ec = 31 (1 + 0.308 / sqrt(r / cm)) kV/cm.
  const double peek = 31e5 * (1.0 + 0.308 / std::sqrt(r * 100.0)) * r * std::log(big_r / r);
  // Entry 0 of each vector belongs to the cylinder written from 0 to 360 degrees, entry 1 to the
  // reversed one.
  std::vector<double> outer_stress, wire_stress, inception;
  for (const char* angles : {"0.0 360.0", "360.0 0.0"}) {
    SCOPED_TRACE(angles);
    ScratchDir dir;
    const RunState run = solve_in_directory(coaxial(angles), "wire wire_s2 cylinder cylinder_s2\n", dir.path(), 0);
    const SystemSummary s = summarize_results(run);
    wire_stress.push_back(s.boundaries[0].highest[0].value);
    outer_stress.push_back(s.boundaries[1].highest[0].value);
    EXPECT_NEAR(outer_stress.back(), exact, 1e-4 * exact);
    // The cylinder's other face, the field outside the shield, has its own table.
    EXPECT_TRUE(fs::exists(dir / "cylinder.face2"));
    inception.push_back(inception_voltage(dir.path()));
    // Peek's law is an empirical fit, so it only bounds the result to 10 %; the tight check is the
    // comparison of the two directions after the loop.
    EXPECT_NEAR(inception.back(), peek, 0.1 * peek);
  }
  // Reversing a contour must not change the physics, so the stresses agree almost to rounding. The
  // inception voltages are read back from printed text and get a wider margin.
  EXPECT_NEAR(outer_stress[0], outer_stress[1], 1e-9 * outer_stress[0]);
  EXPECT_NEAR(wire_stress[0], wire_stress[1], 1e-9 * wire_stress[0]);
  EXPECT_NEAR(inception[0], inception[1], 1e-6 * inception[0]);
}

// Both runs are read through the side 1 arrays, although the medium lies on opposite sides of the
// two contours. The test therefore fixes the rule that a conductor's side 1 results hold the field
// in the medium, whichever way it is travelled.
TEST(RegionsAcceptance, a_conductor_travelled_into_its_metal_reports_the_field_outside_it_node_for_node) {
  // The sphere of sphere_plane written upwards and downwards: node k of one
  // is node 40 - k of the other.
  const int elements = 40;
  std::vector<RunState> runs;
  std::vector<ScratchDir> dirs(2);
  const char* arcs[2] = {"-90.0 90.0", "90.0 -90.0"};
  for (int k = 0; k < 2; ++k) {
    const std::string problem = std::string("0 1 0 0.0\n1\n1\n0 1 100.0\n4 40 0.0 2.0 1.0 1.0 ") + arcs[k] + "\n";
    runs.push_back(solve_in_directory(problem, "sphere unused\n", dirs[std::size_t(k)].path(), 0));
  }
  double highest = 0.0;
  // The bound is inclusive because 40 elements have 41 nodes. For n = 0 the upward arc is at -90
  // degrees, the sphere's lowest point (0, 1), which is node 40 of the downward arc.
  for (int n = 0; n <= elements; ++n) {
    const std::size_t up = std::size_t(n), down = std::size_t(elements - n);
    const double e_up = field_peak(runs[0].node_er1[up], runs[0].node_ez1[up]);
    const double e_down = field_peak(runs[1].node_er1[down], runs[1].node_ez1[down]);
    EXPECT_NEAR(e_down, e_up, 1e-9 * e_up) << n;
    // The normal stress is the field out of the metal on both.
    EXPECT_NEAR(runs[1].node_en1[down].re, runs[0].node_en1[up].re, 1e-9 * e_up) << n;
    // The sphere is at 100 V above the plane, so the field must point out of the metal; a sign
    // flipped in both runs would pass the comparison above but fail here.
    EXPECT_GT(runs[0].node_en1[up].re, 0.0) << n;
    highest = std::max(highest, e_up);
  }
  // The peak was gathered from the upward run's nodes and is compared with the summary of the
  // downward run, so this also ties the summary to the node values.
  EXPECT_NEAR(summarize_results(runs[1]).boundaries[0].highest[0].value, highest, 1e-9 * highest);
  EXPECT_NEAR(highest, 177.0, 1.0);  // the guide's 177 V/m
}

// Reversing the line exchanges face 1 and face 2, so a summary that looked at one face only would
// report different stresses for the two spellings.
TEST(RegionsAcceptance, a_thin_disc_reports_the_larger_of_its_faces_whichever_way_it_is_written) {
  std::vector<double> reported;
  for (const char* disc : {"1 20 0.5 0.0 0.1", "1 20 0.5 0.1 0.0"}) {
    SCOPED_TRACE(disc);
    ScratchDir dir;
    const std::string problem = std::string("0 1 0 0.0\n1\n1\n0 1 100.0\n") + disc + "\n";
    const RunState run = solve_in_directory(problem, "disc unused\n", dir.path(), 0);
    const SystemSummary s = summarize_results(run);
    double face1 = 0.0, face2 = 0.0;
    for (int n = 0; n <= run.model.last_node; ++n) {
      face1 = std::max(face1, field_peak(run.node_er1[std::size_t(n)], run.node_ez1[std::size_t(n)]));
      face2 = std::max(face2, field_peak(run.node_er2[std::size_t(n)], run.node_ez2[std::size_t(n)]));
    }
    // Both faces carry a field (the underside, towards the plane, the higher).
    EXPECT_GT(face2, 0.0);
    // Exact equality is intended: the summary has to pick one of the stored node values, not
    // compute a new one.
    EXPECT_EQ(s.boundaries[0].highest[0].value, std::max(face1, face2));
    EXPECT_EQ(s.max_stress.value, std::max(face1, face2));
    EXPECT_TRUE(fs::exists(dir / "disc.face2"));
    reported.push_back(s.boundaries[0].highest[0].value);
  }
  EXPECT_NEAR(reported[0], reported[1], 1e-9 * reported[0]);
}

TEST(RegionsAcceptance, a_sheets_second_table_is_refused_like_any_table_when_its_name_is_taken) {
  // A strip above the plane (a sheet) and a floating cylinder; fnam.in
  // names the cylinder's table as the strip's second face would be named.
  const std::string problem = read_file(source_dir() / "examples" / "floating_shield" / "norvex.in");
  ScratchDir dir;
  write_file(dir / "norvex.in", problem);
  // The first strip of the pair gets its second table's name by adding ".face2", which gives
  // "strip.face2", the very name the third word assigns to the cylinder.
  write_file(dir / "fnam.in", "strip unused strip.face2 unused\n");
  const ProgramResult r = run_program(ferrinl_path(), {"-1"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("are both named \"strip.face2\""), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir / "strip"));  // no table is written
  // The second word of a conductor may be any word, also a name used elsewhere.
  write_file(dir / "fnam.in", "strip shield shield unused\n");
  // This run reuses the directory, with only fnam.in replaced. "shield" now stands both as the
  // strip's second word and as the cylinder's table name, and that is accepted.
  const ProgramResult ok = run_program(ferrinl_path(), {"-1"}, dir.path());
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_TRUE(fs::exists(dir / "strip.face2"));
}

TEST(RegionsAcceptance, a_new_users_mistakes_are_refused_or_warned_of_with_the_place_to_mend) {
  struct Case {
    const char* name;
    std::string problem;
    int status;
    std::vector<const char*> said;  // on the error stream
  };
  // The gaps follow from the wall's end against the electrode's underside at z = 0.3: 0.2999 stops
  // 0.1 mm short and is only warned of, 0.3001 goes 0.1 mm too far and is refused. At r = 0.1053
  // or 0.105 the end falls between nodes at 0.1 and 0.11, where the two contours share no node.
  const std::vector<Case> cases = {
      {"interface travelled downwards", with_interface("2 30 0.1 0.3 0.0"), 0,
       {"Warning: norvex.in: the open space round the arrangement gets relative permittivity 4",
        "interface 2 is probably reversed"}},
      {"insulator 0.1 mm short of the electrode", with_interface("2 30 0.1 0.0 0.2999"), 0,
       {"Warning: norvex.in, line 10: boundary 2 (an interface) ends at (0.1, 0.2999), 0.1 mm from boundary 1",
        "end it at (0.1, 0.3)"}},
      {"insulator 0.1 mm into the electrode", with_interface("2 30 0.1 0.0 0.3001"), 1,
       {"boundary 2 (an interface) runs into boundary 1 (a conductor): it crosses it at (0.1, 0.3) and ends 0.1 mm beyond",
        "end it on node 10 (0.1, 0.3) of boundary 1"}},
      {"insulator ending between electrode nodes", with_interface("2 30 0.1053 0.0 0.3"), 1,
       {"ends at (0.1053, 0.3) on boundary 1 (a conductor) between its node 10",
        "Split segment 2 of boundary 1 at (0.1053, 0.3)"}},
      {"insulator ending exactly mid-element", with_interface("2 30 0.105 0.0 0.3"), 1,
       {"between its node 10 (0.1, 0.3) and node 11 (0.11, 0.3)", "Split segment 2 of boundary 1 at (0.105, 0.3)"}},
      {"a region declared twice differently",
       "0 0 0 0.0\n3\n1 2 2\n1 1 100.0\n4 16 0.0 3.0 0.1 0.1 0.0 360.0\n1 1 1.0 3.0\n4 16 2.0 3.0 0.2 0.2 0.0 360.0\n"
       "1 1 2.0 3.0\n4 16 -2.0 3.0 0.2 0.2 0.0 360.0\n",
       1,
       {"is declared twice differently: boundary 2 (side 1) declares relative permittivity 1",
        "boundary 3 (side 1) declares relative permittivity 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The check alone must give the same verdict and messages as a full solve. Each mode gets a
    // fresh directory, so neither sees the other's results.
    for (const char* mode : {"-1", "--check"}) {
      ScratchDir dir;
      write_file(dir / "norvex.in", c.problem);
      write_file(dir / "fnam.in", "electrode unused insulator_air insulator_solid third unused\n");
      const ProgramResult r = run_program(ferrinl_path(), {mode}, dir.path());
      EXPECT_EQ(r.status, c.status) << mode << r.err;
      for (const char* text : c.said) EXPECT_NE(r.err.find(text), std::string::npos) << mode << "\n" << r.err;
      // Refused before anything is solved.
      if (c.status != 0) {
        EXPECT_FALSE(fs::exists(dir / "norvex.q")) << mode;
      }
    }
  }
}

TEST(RegionsAcceptance, the_summary_gives_the_highest_stress_in_each_medium) {
  ScratchDir dir;
  write_file(dir / "norvex.in", post_insulator);
  fs::copy(source_dir() / "examples" / "post_insulator" / "fnam.in", dir / "fnam.in");
  const ProgramResult r = run_program(ferrinl_path(), {"-1"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string sum = read_file(dir / "norvex.sum");
  const std::size_t at = sum.find("Highest stress in each medium");
  ASSERT_NE(at, std::string::npos) << sum;
  // Cuts the section at the next blank line, so the matches below cannot come from another part of
  // the summary. Without a blank line the length is still huge and substr stops at the end of the
  // text.
  const std::string section = sum.substr(at, sum.find("\n\n", at) - at);
  // In air: the electrode's rounded edge; in the solid: its highest face.
  EXPECT_NE(section.find("relative permittivity 1     1.71316 kV/m"), std::string::npos) << section;
  EXPECT_NE(section.find("on boundary 1 (known-potential conductor)   at node 24 (r = 0.2 m, z = 0.32 m)"),
            std::string::npos)
      << section;
  EXPECT_NE(section.find("relative permittivity 4"), std::string::npos) << section;
  EXPECT_NE(section.find("on boundary 2 (dielectric interface), side 2"), std::string::npos) << section;
  EXPECT_NE(sum.find("Regions of the arrangement"), std::string::npos);
  // The map itself, beside the other results.
  const std::string reg = read_file(dir / "norvex.reg");
  EXPECT_NE(reg.find("regions 3\n"), std::string::npos) << reg;
  EXPECT_NE(reg.find("region 1 metal bounded"), std::string::npos) << reg;
  EXPECT_NE(reg.find(" medium unbounded 1 "), std::string::npos) << reg;
}

// One region of norvex.reg as the documented format gives it.
struct RegionRecord {
  std::string kind, bounded;
  double eps = 0.0, rho = 0.0, r = 0.0, z = 0.0;
  std::vector<std::pair<int, int>> sides;
  std::vector<std::vector<std::pair<double, double>>> loops;
};

// Reads the file by its own counts: each region line says how many side and loop lines follow, and
// each loop line how many points. Comments and blank lines are skipped only between regions.
// EXPECT is used throughout because ASSERT needs a function returning void.
std::vector<RegionRecord> read_region_file(const fs::path& file) {
  std::istringstream in(read_file(file));
  std::string line, word;
  std::vector<RegionRecord> regions;
  std::size_t count = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    words >> word;
    if (word == "regions") {
      words >> count;
      continue;
    }
    EXPECT_EQ(word, "region") << line;
    RegionRecord r;
    std::size_t k = 0, sides = 0, loops = 0;
    words >> k >> r.kind >> r.bounded >> r.eps >> r.rho >> r.r >> r.z >> sides >> loops;
    EXPECT_EQ(k, regions.size() + 1) << line;
    // The count is tested before getline; the other way round, the loop would swallow the line
    // after the last side.
    for (std::size_t s = 0; s < sides && std::getline(in, line); ++s) {
      std::istringstream side(line);
      int b = 0, which = 0;
      side >> word >> b >> which;
      EXPECT_EQ(word, "side") << line;
      r.sides.push_back({b, which});
    }
    for (std::size_t l = 0; l < loops && std::getline(in, line); ++l) {
      std::istringstream head(line);
      std::size_t points = 0;
      head >> word >> points;
      EXPECT_EQ(word, "loop") << line;
      std::vector<std::pair<double, double>> loop;
      for (std::size_t p = 0; p < points && std::getline(in, line); ++p) {
        std::istringstream point(line);
        double x = 0.0, y = 0.0;
        point >> x >> y;
        loop.push_back({x, y});
      }
      EXPECT_EQ(loop.size(), points);
      r.loops.push_back(loop);
    }
    regions.push_back(r);
  }
  // Catches a file that is cut short or whose "regions" line disagrees with its contents.
  EXPECT_EQ(regions.size(), count);
  return regions;
}

// Sends a ray towards larger r and flips the answer at each edge it crosses, over all loops
// together, so a hole flips it back. Starting j at the last point includes the closing edge. The
// test on z skips horizontal edges, which also keeps the division from being by zero. In a square
// from 0 to 2, the point (1, 1) crosses only the edge at r = 2 and is inside.
bool inside_even_odd(const std::vector<std::vector<std::pair<double, double>>>& loops, double r, double z) {
  bool in = false;
  for (const auto& loop : loops)
    for (std::size_t i = 0, j = loop.size() - 1; i < loop.size(); j = i++) {
      const auto [ar, az] = loop[i];
      const auto [br, bz] = loop[j];
      if ((az > z) != (bz > z) && r < ar + (z - az) * (br - ar) / (bz - az)) in = !in;
    }
  return in;
}

TEST(RegionsAcceptance, the_region_file_holds_every_region_with_its_point_inside_its_loops) {
  struct Case {
    const char* example;
    std::size_t regions;
  };
  for (const Case& c : {Case{"post_insulator", 3}, Case{"coated_conductor", 3}, Case{"corona_wire", 3},
                        Case{"floating_shield", 2}}) {
    SCOPED_TRACE(c.example);
    ScratchDir dir;
    // Only norvex.in is copied, so the check has to write norvex.reg without a fnam.in.
    fs::copy(source_dir() / "examples" / c.example / "norvex.in", dir / "norvex.in");
    const ProgramResult r = run_program(ferrinl_path(), {"--check"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<RegionRecord> regions = read_region_file(dir / "norvex.reg");
    ASSERT_EQ(regions.size(), c.regions);
    int unbounded = 0;
    for (const RegionRecord& region : regions) {
      EXPECT_TRUE(region.kind == "medium" || region.kind == "metal") << region.kind;
      // The loops of the open space are the outlines of what it surrounds, so its point must test
      // as outside them, the reverse of a bounded region.
      if (region.bounded == "unbounded") {
        ++unbounded;
        // The open space is outside every hole it lists.
        EXPECT_FALSE(inside_even_odd(region.loops, region.r, region.z));
        continue;
      }
      EXPECT_EQ(region.bounded, "bounded");
      EXPECT_FALSE(region.loops.empty());
      EXPECT_TRUE(inside_even_odd(region.loops, region.r, region.z)) << region.r << " " << region.z;
      if (region.kind == "metal") {
        EXPECT_EQ(region.eps, 0.0);
      }
    }
    // The space round the arrangement must come out as one region, neither missing nor split.
    EXPECT_EQ(unbounded, 1);
  }
}

}  // namespace
