// Field vectors (run mode 4) on the solved sphere above the plane: arrows
// at the nodes along the field, scaled so that the highest stress is one
// vector unit long.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "tests/support/solved_sphere_example.h"

namespace {

using namespace test_support;
using namespace solved_sphere;

struct Point {
  double r = 0.0, z = 0.0;
};

double distance(Point a, Point b) { return std::hypot(a.r - b.r, a.z - b.z); }

// One arrow block of "norvex.vec": 7 polyline points, each line holding
// one (r, z) pair per column.
using Block = std::vector<std::vector<Point>>;

std::vector<Block> read_blocks(const std::filesystem::path& file) {
  std::vector<Block> blocks;
  Block block;
  for (const std::string& line : read_lines(file)) {
    if (line.empty()) {
      EXPECT_EQ(block.size(), 7u) << "a block has one line per polyline point";
      blocks.push_back(block);
      block.clear();
      continue;
    }
    const std::vector<double> v = numbers_of(line);
    EXPECT_EQ(v.size() % 2, 0u);
    std::vector<Point> pairs;
    for (std::size_t k = 0; k + 1 < v.size(); k += 2) pairs.push_back({v[k], v[k + 1]});
    block.push_back(pairs);
  }
  EXPECT_TRUE(block.empty()) << "the file ends with the empty line of its last block";
  return blocks;
}

// Column c of a block as the arrow's polyline A, W, H1, W, H2, W, A.
std::array<Point, 7> arrow(const Block& block, std::size_t column) {
  std::array<Point, 7> a{};
  for (std::size_t j = 0; j < 7; ++j) a[j] = block[j][column];
  return a;
}

// The nodes of the (single) boundary from the contour table of the run.
std::vector<Point> sphere_nodes(const std::filesystem::path& dir) {
  std::vector<Point> nodes;
  for (const std::string& line : read_lines(dir / "norvex.con")) {
    const std::vector<double> v = numbers_of(line);
    if (v.size() == 2) nodes.push_back({v[0], v[1]});
  }
  return nodes;
}

constexpr const char* enlargement_prompt = "\n  ?  Vector size enlargement factor ( >= 1 )  =  ";
constexpr const char* interval_prompt = "  ?  Interval of points to be plotted ( >= 1 ) =  ";
constexpr const char* instants_prompt = "  ?  Vectors to be plotted at how many time instants =  ";

// Written coordinates carry six decimals.
constexpr double written_precision = 2e-6;

class FieldVectors : public SolvedSphere {};

TEST_F(FieldVectors, arrows_leave_the_sphere_along_the_field_and_the_highest_stress_is_one_unit) {
  // Node box 1 m wide (r) and 2 m high: the vector unit is the smaller
  // extent over 10, times the enlargement 10, i.e. 1 m.
  const auto run = run_option("4", "10\n1\n");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, std::string(enlargement_prompt) + interval_prompt) << "a d.c. field asks for no time instant";

  const std::vector<Point> nodes = sphere_nodes(dir.path());
  ASSERT_EQ(nodes.size(), 61u);
  const std::vector<Block> blocks = read_blocks(dir / "norvex.vec");
  ASSERT_EQ(blocks.size(), nodes.size() + 1) << "one block per node and one beyond";

  const Point centre{0.0, centre_height};
  const double pole_field = exact.at(0.0, centre_height - radius).magnitude();
  double longest = 0.0;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const auto a = arrow(blocks[i], 0);
    EXPECT_NEAR(distance(a[0], nodes[i]), 0.0, written_precision) << "tail at node " << i;
    EXPECT_NEAR(distance(a[6], a[0]), 0.0, written_precision);
    for (std::size_t j : {3u, 5u}) EXPECT_NEAR(distance(a[j], a[1]), 0.0, written_precision);
    const double length = distance(a[1], a[0]);
    longest = std::max(longest, length);
    // On a conductor the field is normal to it and outward from the live
    // sphere; the length follows the exact stress relative to the highest.
    const Point outward{(nodes[i].r - centre.r) / radius, (nodes[i].z - centre.z) / radius};
    const double along = ((a[1].r - a[0].r) * outward.r + (a[1].z - a[0].z) * outward.z) / length;
    EXPECT_GT(along, 0.999) << "arrow " << i << " points out of the sphere";
    const double expected = exact.at(nodes[i].r, nodes[i].z).magnitude() / pole_field;
    EXPECT_NEAR(length, expected, 0.005 * expected) << "arrow " << i;
    // The head strokes are half the arrow long.
    EXPECT_NEAR(distance(a[2], a[1]), length / 2, 1e-5);
    EXPECT_NEAR(distance(a[4], a[1]), length / 2, 1e-5);
  }
  EXPECT_NEAR(longest, 1.0, 1e-5) << "the node of maximum stress has an arrow of one vector unit";
  // The block beyond the last arrow stays at the last arrow's tail.
  for (const auto& line : blocks.back()) EXPECT_NEAR(distance(line[0], nodes.back()), 0.0, written_precision);
}

struct IntervalCase {
  const char* interval;
  int node_step;
  bool corrected;  // an interval below 1 is taken as 1, with a message
};

TEST_F(FieldVectors, interval_sets_the_node_step) {
  const std::vector<Point> nodes = sphere_nodes(dir.path());
  ASSERT_EQ(nodes.size(), 61u);
  for (const IntervalCase c : {IntervalCase{"1", 1, false}, IntervalCase{"2", 2, false},
                               IntervalCase{"2.7", 2, false}, IntervalCase{"7", 7, false},
                               IntervalCase{"0", 1, true}, IntervalCase{"-3", 1, true},
                               IntervalCase{"1e30", 61, false}}) {
    SCOPED_TRACE(c.interval);
    const auto run = run_option("4", std::string("1\n") + c.interval + "\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.find("must be at least 1") != std::string::npos, c.corrected) << run.out;
    const std::vector<Block> blocks = read_blocks(dir / "norvex.vec");
    const std::size_t arrows = 60 / static_cast<std::size_t>(c.node_step) + 1;
    ASSERT_EQ(blocks.size(), arrows + 1);
    for (std::size_t i = 0; i < arrows; ++i)
      EXPECT_NEAR(distance(arrow(blocks[i], 0)[0], nodes[i * static_cast<std::size_t>(c.node_step)]), 0.0,
                  written_precision)
          << "arrow " << i;
  }
}

TEST_F(FieldVectors, input_ending_before_the_interval_leaves_an_empty_table) {
  write_file(dir / "norvex.vec", "an earlier table\n");
  const auto run = run_option("4", "10\n");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("End of input"), std::string::npos) << run.out;
  EXPECT_EQ(read_file(dir / "norvex.vec"), "");
}

// The sphere with a flat dielectric interface across the gap: relative
// permittivity 2 below it (side 1, to the right of the direction of
// increasing r), 1 above it.
class InterfaceFieldVectors : public SolvedSphere {
 protected:
  void SetUp() override {
    write_file(dir / "norvex.in",
               "0 1 0 0.0\n2\n1 2\n0 1 100.0\n4 60 0.0 2.0 1.0 1.0 -90.0 90.0\n0 1 2.0 1.0\n1 30 0.5 0.0 3.0\n");
    write_file(dir / "fnam.in", "b1s1 b1s2 b2s1 b2s2\n");
    const auto solved = run_program(ferrinl_path(), {"-1"}, dir.path());
    ASSERT_EQ(solved.status, 0) << solved.err;
  }
};

TEST_F(InterfaceFieldVectors, each_side_of_an_interface_gets_its_arrow_in_its_own_dielectric) {
  const auto run = run_option("4", "1\n1\n");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<Block> blocks = read_blocks(dir / "norvex.vec");
  ASSERT_EQ(blocks.size(), 62u) << "the sphere's 61 arrows decide";
  constexpr double interface_z = 0.5;
  std::array<Point, 7> last_side1{}, last_side2{};
  for (std::size_t i = 0; i <= 30; ++i) {
    ASSERT_EQ(blocks[i][0].size(), 3u) << "the sphere's pair, then the interface's side 1 and side 2";
    const Point node{0.1 * double(i), interface_z};
    last_side1 = arrow(blocks[i], 1);
    last_side2 = arrow(blocks[i], 2);
    for (const auto& a : {last_side1, last_side2})
      EXPECT_NEAR(std::min(distance(a[0], node), distance(a[1], node)), 0.0, written_precision)
          << "arrow " << i << " starts or ends at its node";
    for (std::size_t j : {0u, 1u}) {
      EXPECT_LE(last_side1[j].z, interface_z + written_precision) << "side 1 lies below, arrow " << i;
      EXPECT_GE(last_side2[j].z, interface_z - written_precision) << "side 2 lies above, arrow " << i;
    }
  }
  // On the axis the field is normal to the interface and the normal flux
  // density is continuous: the field above is twice the field below.
  const double below = distance(arrow(blocks[0], 1)[0], arrow(blocks[0], 1)[1]);
  const double above = distance(arrow(blocks[0], 2)[0], arrow(blocks[0], 2)[1]);
  EXPECT_NEAR(above / below, 2.0, 0.02);
  // Beyond its last arrow the interface repeats both sides' last points.
  for (std::size_t i = 31; i < blocks.size(); ++i)
    for (const auto& line : blocks[i]) {
      EXPECT_NEAR(distance(line[1], last_side1[6]), 0.0, written_precision);
      EXPECT_NEAR(distance(line[2], last_side2[6]), 0.0, written_precision);
    }
}

// The sphere at 100 V, phase 0, in a capacitive a.c. field: every node
// phasor is real, so the instantaneous field at time angle theta is the
// d.c. field times sin(theta).
class AcFieldVectors : public SolvedSphere {
 protected:
  void SetUp() override {
    write_file(dir / "norvex.in", "1 1 0 0.0\n1\n1\n0 1 100.0 0.0\n4 60 0.0 2.0 1.0 1.0 -90.0 90.0\n");
    write_file(dir / "fnam.in", "b1s1 b1s2\n");
    const auto solved = run_program(ferrinl_path(), {"-1"}, dir.path());
    ASSERT_EQ(solved.status, 0) << solved.err;
  }
};

TEST_F(AcFieldVectors, arrows_at_each_time_instant_follow_the_instantaneous_field) {
  const auto run = run_option("4", "10\n10\n3\n90\n30\n270\n");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string expected_dialogue = std::string(enlargement_prompt) + interval_prompt + instants_prompt +
                                        "    ? Time instant ( in Degrees ) for plot  1 = " +
                                        "    ? Time instant ( in Degrees ) for plot  2 = " +
                                        "    ? Time instant ( in Degrees ) for plot  3 = ";
  EXPECT_EQ(run.out, expected_dialogue);

  const std::vector<Point> nodes = sphere_nodes(dir.path());
  const std::vector<Block> blocks = read_blocks(dir / "norvex.vec");
  ASSERT_EQ(blocks.size(), 8u) << "nodes 0, 10, ..., 60 and one block beyond";
  for (std::size_t i = 0; i < 7; ++i) {
    ASSERT_EQ(blocks[i][0].size(), 3u) << "one column per time instant";
    const auto at_90 = arrow(blocks[i], 0), at_30 = arrow(blocks[i], 1), at_270 = arrow(blocks[i], 2);
    const Point node = nodes[10 * i];
    // At 30 degrees the field is half as strong, from the same node.
    EXPECT_NEAR(distance(at_30[0], node), 0.0, written_precision);
    EXPECT_NEAR(distance(at_30[1], at_30[0]), 0.5 * distance(at_90[1], at_90[0]), 1e-5);
    // At 270 degrees the field points into the sphere: the arrow lies
    // outside, where the field is, and ends at the node.
    EXPECT_NEAR(distance(at_270[1], node), 0.0, written_precision);
    EXPECT_NEAR(distance(at_270[0], at_90[1]), 0.0, 1e-5);
  }
}

}  // namespace
