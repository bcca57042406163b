// The map of regions: the faces of the discretized contours with the plane
// and the axis, the medium of each, and the sides that face them. The map
// must not depend on how a contour is written: its direction of travel, the
// angle at which a closed arc starts, the order of the boundaries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "solver/base/run_error.h"
#include "solver/problem/parse_problem.h"
#include "solver/problem/region_map.h"
#include "tests/support/test_support.h"

namespace {

using namespace test_support;

RegionMap map_of(const std::string& text) {
  const ParsedProblem parsed = parse_problem(text, -1.0);
  return build_region_map(parsed.model, nullptr);
}

struct Summary {
  int metal = 0, media = 0;
  std::vector<double> permittivities;  // of the media, sorted
  double unbounded_permittivity = 0.0;
};

Summary summary_of(const RegionMap& map) {
  Summary s;
  for (const Region& r : map.regions) {
    if (r.kind == RegionKind::metal) {
      ++s.metal;
      continue;
    }
    ++s.media;
    s.permittivities.push_back(r.permittivity);
  }
  std::sort(s.permittivities.begin(), s.permittivities.end());
  s.unbounded_permittivity = map.regions[std::size_t(map.unbounded)].permittivity;
  return s;
}

const std::string post_insulator = read_file(source_dir() / "examples" / "post_insulator" / "norvex.in");

std::string coaxial(const char* outer_angles) {
  return std::string("0 0 0 0.0\n2\n1 1\n1 1 10000.0\n4 40 0.0 1.0 0.002 0.002 0.0 360.0\n1 1 0.0\n4 96 0.0 1.0 0.2 0.2 ") +
         outer_angles + "\n";
}

TEST(RegionMap, the_faces_and_their_media_do_not_depend_on_how_the_contours_are_written) {
  struct Case {
    const char* name;
    std::string problem;
    int metal, media;
    std::vector<double> permittivities;
    double unbounded;
  };
  const std::string coated = "0 0 0 0.0\n2\n1 2\n1 1 100.0\n4 24 0.0 3.0 0.1 0.1 0.0 360.0\n1 1 1.0 4.0\n4 24 0.0 3.0 0.2 0.2 ";
  const std::vector<Case> cases = {
      // Sphere on the axis: its inside is metal (closed with the axis).
      {"sphere, axisymmetric", "0 1 0 0.0\n1\n1\n0 1 100.0\n4 16 0.0 2.0 1.0 1.0 -90.0 90.0\n", 1, 1, {1.0}, 1.0},
      {"sphere travelled downwards", "0 1 0 0.0\n1\n1\n0 1 100.0\n4 16 0.0 2.0 1.0 1.0 90.0 -90.0\n", 1, 1, {1.0}, 1.0},
      // The wire is metal; the annulus and the open space outside are gas.
      {"coaxial, cylinder counter-clockwise", coaxial("0.0 360.0"), 1, 2, {1.0, 1.0}, 1.0},
      {"coaxial, cylinder clockwise", coaxial("360.0 0.0"), 1, 2, {1.0, 1.0}, 1.0},
      {"coaxial, cylinder from -90 degrees", coaxial("-90.0 270.0"), 1, 2, {1.0, 1.0}, 1.0},
      {"coated conductor", coated + "0.0 360.0\n", 1, 2, {1.0, 4.0}, 1.0},
      {"coated conductor, coating from 90 degrees", coated + "90.0 450.0\n", 1, 2, {1.0, 4.0}, 1.0},
      // Solid between the axis, the plane, the interface and the electrode.
      {"post insulator", post_insulator, 1, 2, {1.0, 4.0}, 1.0},
      // A strip in the open: no inside, a medium on both faces.
      {"planar strip", "0 0 0 0.0\n1\n1\n0 1 100.0\n1 10 2.0 -1.0 1.0\n", 0, 1, {1.0}, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Summary s = summary_of(map_of(c.problem));
    EXPECT_EQ(s.metal, c.metal);
    EXPECT_EQ(s.media, c.media);
    EXPECT_EQ(s.permittivities, c.permittivities);
    EXPECT_EQ(s.unbounded_permittivity, c.unbounded);
  }
}

TEST(RegionMap, every_side_faces_the_region_of_its_medium_and_each_region_holds_its_point) {
  const ParsedProblem parsed = parse_problem(post_insulator, -1.0);
  const RegionMap map = build_region_map(parsed.model, nullptr);
  const ProblemModel& m = parsed.model;
  // The electrode's underside over the post (elements 0..9) faces the
  // solid on side 1, the rest of it the air; every conductor element faces
  // its metal on side 2.
  for (int e = boundary_first_node(m, 0); e <= boundary_last_element(m, 0); ++e) {
    const Region& one = map.regions[std::size_t(side_region(map, e, 1))];
    EXPECT_EQ(one.permittivity, e < 10 ? 4.0 : 1.0) << e;
    EXPECT_EQ(map.regions[std::size_t(side_region(map, e, 2))].kind, RegionKind::metal) << e;
  }
  for (int e = boundary_first_node(m, 1); e <= boundary_last_element(m, 1); ++e) {
    EXPECT_EQ(map.regions[std::size_t(side_region(map, e, 1))].permittivity, 1.0) << e;
    EXPECT_EQ(map.regions[std::size_t(side_region(map, e, 2))].permittivity, 4.0) << e;
  }
  for (std::size_t k = 0; k < map.regions.size(); ++k) EXPECT_EQ(region_at(map, map.regions[k].inside), int(k)) << k;
  // The interface's top end and the electrode's node 10 are the triple point.
  EXPECT_TRUE(is_triple_point(map, 10));
  EXPECT_TRUE(is_triple_point(map, boundary_last_node(m, 1)));
  EXPECT_FALSE(is_triple_point(map, boundary_first_node(m, 1)));  // on the plane
  EXPECT_FALSE(is_triple_point(map, 11));
}

TEST(RegionMap, conductor_faces_follow_the_media_whichever_way_a_conductor_is_travelled) {
  struct Case {
    const char* name;
    std::string problem;
    int boundary;
    ConductorFace face;
  };
  const std::vector<Case> cases = {
      {"sphere travelled upwards: normal outwards", "0 1 0 0.0\n1\n1\n0 1 100.0\n4 16 0.0 2.0 1.0 1.0 -90.0 90.0\n", 0,
       ConductorFace::normal_side},
      {"sphere travelled downwards: normal into the metal", "0 1 0 0.0\n1\n1\n0 1 100.0\n4 16 0.0 2.0 1.0 1.0 90.0 -90.0\n",
       0, ConductorFace::reversed},
      {"coaxial cylinder: gas on both faces", coaxial("0.0 360.0"), 1, ConductorFace::two_faced},
      {"coaxial cylinder clockwise", coaxial("360.0 0.0"), 1, ConductorFace::two_faced},
      {"wire written clockwise", coaxial("0.0 360.0").replace(coaxial("0.0 360.0").find("0.0 360.0"), 9, "360.0 0.0"), 0,
       ConductorFace::reversed},
      {"flat disc from the axis: a sheet", "0 1 0 0.0\n1\n1\n0 1 100.0\n1 10 0.5 0.0 0.1\n", 0, ConductorFace::two_faced},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ParsedProblem parsed = parse_problem(c.problem, -1.0);
    const RegionMap map = build_region_map(parsed.model, nullptr);
    for (int n = boundary_first_node(parsed.model, c.boundary); n <= boundary_last_node(parsed.model, c.boundary); ++n)
      ASSERT_EQ(int(map.conductor_face[std::size_t(n)]), int(c.face)) << n;
  }
}

TEST(RegionMap, an_interface_ending_on_another_between_its_nodes_divides_the_region) {
  // A dielectric box standing on the plane (20 elements along its top) and
  // a divider from the plane up to the middle of one of the top's elements.
  const std::string box =
      "0 0 0 0.0\n2\n2 2\n0 3 2.0 1.0\n2 10 -1.0 0.0 1.0\n1 20 1.0 -1.0 1.0\n2 10 1.0 1.0 0.0\n0 1 2.0 2.0\n";
  for (const char* divider : {"2 10 0.05 0.0 1.0", "2 10 0.0 0.0 1.0"}) {
    SCOPED_TRACE(divider);
    const RegionMap map = map_of(box + divider + "\n");
    EXPECT_EQ(map.regions.size(), 3u);  // the two halves of the box and the open space
    EXPECT_EQ(map.regions[std::size_t(map.unbounded)].permittivity, 1.0);
  }
}

TEST(RegionMap, a_region_declared_twice_differently_is_refused_naming_it_and_the_boundaries) {
  // Two dielectric cylinders in the open, one saying the space round it is
  // air, the other that it is permittivity 2.
  const std::string problem =
      "0 0 0 0.0\n3\n1 2 2\n1 1 100.0\n4 16 0.0 3.0 0.1 0.1 0.0 360.0\n1 1 1.0 3.0\n4 16 2.0 3.0 0.2 0.2 0.0 360.0\n"
      "1 1 2.0 3.0\n4 16 -2.0 3.0 0.2 0.2 0.0 360.0\n";
  try {
    map_of(problem);
    FAIL() << "accepted";
  } catch (const RunError& e) {
    const std::string text = e.what();
    EXPECT_NE(text.find("declared twice differently"), std::string::npos) << text;
    EXPECT_NE(text.find("boundary 2 (side 1) declares relative permittivity 1"), std::string::npos) << text;
    EXPECT_NE(text.find("boundary 3 (side 1) declares relative permittivity 2"), std::string::npos) << text;
  }
  // An interface cut off in the open (a layer ending far away) has a medium
  // on each side that meet round its end: not a double declaration.
  const RegionMap layer = map_of("0 0 0 0.0\n2\n1 2\n1 1 100.0\n4 16 0.0 3.0 0.1 0.1 0.0 360.0\n0 1 2.0 1.0\n1 20 1.0 -5.0 5.0\n");
  const Region& open = layer.regions[std::size_t(layer.unbounded)];
  EXPECT_EQ(open.free_ends, std::vector<int>{1});
}

TEST(RegionMap, a_probably_reversed_interface_is_warned_of_and_still_mapped) {
  std::string reversed = post_insulator;
  reversed.replace(reversed.find("2 30 0.1 0.0 0.3"), 16, "2 30 0.1 0.3 0.0");
  ScratchDir dir;
  const std::string echo_name = (dir / "echo").string();
  std::FILE* echo = std::fopen(echo_name.c_str(), "w");
  ASSERT_NE(echo, nullptr);
  const RegionMap map = build_region_map(parse_problem(reversed, -1.0).model, echo);
  std::fclose(echo);
  const std::string text = read_file(dir / "echo");
  EXPECT_NE(text.find("Warning: norvex.in: the open space round the arrangement gets relative permittivity 4"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("interface 2 is probably reversed"), std::string::npos) << text;
  EXPECT_EQ(map.regions[std::size_t(map.unbounded)].permittivity, 4.0);
}

}  // namespace
