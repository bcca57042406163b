// The field map on the solved sphere above the ground plane: the mapped
// potential and field against the image series, the same map from any
// number of threads, and a results directory left as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/solved_sphere_example.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using solved_sphere::numbers_of;
using test_support::read_file;
using test_support::read_lines;
using test_support::run_program;

const std::string field_map_program = FERRIN_FIELDMAP_PATH;

class FieldMap : public solved_sphere::SolvedSphere {
 protected:
  test_support::ProgramResult map(const std::vector<std::string>& arguments) const {
    std::vector<std::string> all{dir.path().string()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return run_program(field_map_program, all, dir.path().parent_path());
  }

  // Every file of the directory with its content.
  std::map<std::string, std::string> contents() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir.path()))
      files[entry.path().filename().string()] = read_file(entry.path());
    return files;
  }
};

// Between the sphere (lowest point z = 1) and the plane, and beside the axis,
// the map follows the exact field of the images. The 60-element sphere keeps
// the evaluation within about 1e-4 of the series; the tolerances leave room
// for double rounding, not for a wrong sum or a misplaced grid point.
TEST_F(FieldMap, sphere_above_plane_potential_and_field_follow_the_image_series) {
  const auto run = map({"--window", "0", "0.5", "0", "1", "--grid", "2", "11", "--threads", "3"});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto lines = read_lines(dir / "norvex.map");
  ASSERT_EQ(lines.size(), 1u + 2u * 11u);
  EXPECT_EQ(numbers_of(lines[0]), (std::vector<double>{2, 11}));
  for (int iz = 0; iz < 11; ++iz)
    for (int ir = 0; ir < 2; ++ir) {
      const auto v = numbers_of(lines[1 + iz * 2 + ir]);
      ASSERT_EQ(v.size(), 4u) << lines[1 + iz * 2 + ir];
      const double r = 0.5 * ir, z = 0.1 * iz;
      EXPECT_NEAR(v[0], r, 1e-6);
      EXPECT_NEAR(v[1], z, 1e-6);
      if (iz == 10 && ir == 0) {
        EXPECT_NEAR(v[2], solved_sphere::potential, 1e-3) << "the sphere's lowest node";
        continue;
      }
      const auto images = exact.at(r, z);
      EXPECT_NEAR(v[2], images.potential, 0.02) << "r = " << r << ", z = " << z;
      EXPECT_NEAR(v[3], images.magnitude(), 2e-4 * images.magnitude()) << "r = " << r << ", z = " << z;
    }
}

// Each point is evaluated on its own and written in grid order: one thread
// and four give the same bytes. Nothing but the map is written to the
// directory: the listing and the stored results stay as the solving run left them.
TEST_F(FieldMap, map_is_independent_of_threads_and_touches_only_its_table) {
  const auto before = contents();
  const auto one = map({"--grid", "23", "31", "--threads", "1"});
  ASSERT_EQ(one.status, 0) << one.err;
  const std::string single = read_file(dir / "norvex.map");
  const auto four = map({"--grid", "23", "31", "--threads", "4"});
  ASSERT_EQ(four.status, 0) << four.err;
  EXPECT_EQ(read_file(dir / "norvex.map"), single);

  auto after = contents();
  EXPECT_EQ(after.erase("norvex.map"), 1u);
  EXPECT_EQ(after, before);
  // The default window starts at the axis and the ground plane and holds the sphere (top at z = 3).
  const auto lines = read_lines(dir / "norvex.map");
  ASSERT_EQ(lines.size(), 1u + 23u * 31u);
  const auto first = numbers_of(lines[1]), last = numbers_of(lines.back());
  EXPECT_EQ(first[0], 0.0);
  EXPECT_EQ(first[1], 0.0);
  EXPECT_GT(last[0], 1.0);
  EXPECT_GT(last[1], 3.0);
}

// A d.c. map keeps the potential's sign; an a.c. map holds peak values, so a
// phasor at any phase maps like the d.c. problem of its magnitude. Potential
// and field scale with the sphere's potential in the image series.
TEST(FieldMapValues, dc_keeps_the_sign_and_ac_maps_the_peak) {
  struct Case {
    const char* name;
    const char* potential_block;  // field type ... and the sphere's potential (and phase)
    double sign;                  // mapped potential over the 100 V image series
  };
  const Case cases[] = {
      {"d.c. at -100 V", "0 1 0 0.0\n1\n1\n0 1 -100.0\n", -1.0},
      {"a.c. at 100 V, 30 degrees", "1 1 0 0.0\n1\n1\n0 1 100.0 30.0\n", 1.0},
  };
  const solved_sphere::ImageSeries exact;
  for (const auto& c : cases) {
    test_support::ScratchDir dir;
    test_support::write_file(dir / "norvex.in",
                             std::string(c.potential_block) + "4 60 0.0 2.0 1.0 1.0 -90.0 90.0\n");
    test_support::write_file(dir / "fnam.in", "b1s1 b1s2\n");
    const auto solved = run_program(test_support::ferrinl_path(), {"-1"}, dir.path());
    ASSERT_EQ(solved.status, 0) << c.name << solved.err;
    const auto mapped = run_program(field_map_program, {".", "--window", "0", "0.4", "0.2", "0.8", "--grid", "2", "3"},
                                    dir.path());
    ASSERT_EQ(mapped.status, 0) << c.name << mapped.err;
    const auto lines = read_lines(dir / "norvex.map");
    ASSERT_EQ(lines.size(), 7u) << c.name;
    for (std::size_t k = 1; k < lines.size(); ++k) {
      const auto v = numbers_of(lines[k]);
      ASSERT_EQ(v.size(), 4u) << c.name;
      const auto images = exact.at(v[0], v[1]);
      EXPECT_NEAR(v[2], c.sign * images.potential, 0.02) << c.name << " at " << lines[k];
      EXPECT_NEAR(v[3], images.magnitude(), 2e-4 * images.magnitude()) << c.name << " at " << lines[k];
    }
  }
}

// Bad requests end with status 1 and say what was wrong; no map is written.
TEST_F(FieldMap, bad_requests_are_refused_with_a_message) {
  struct Case {
    std::vector<std::string> arguments;
    std::string remove;   // a stored file taken away first
    std::string message;  // part of the error text
  };
  const std::vector<Case> cases = {
      {{"--grid", "1", "10"}, "", "--grid 1 is out of range"},
      {{"--window", "0", "1", "2"}, "", "--window needs 4 values"},
      {{"--window", "0", "1", "-1", "2"}, "", "below the ground plane"},
      {{"--window", "-1", "1", "0", "2"}, "", "left of the axis"},
      {{"--window", "0", "x", "0", "2"}, "", "expects numbers"},
      {{"--threads", "0"}, "", "--threads 0 is out of range"},
      {{"--colour"}, "", "unknown option --colour"},
      {{}, "norvex.rsl", "norvex.rsl"},
  };
  for (const auto& c : cases) {
    if (!c.remove.empty()) fs::remove(dir / c.remove);
    const auto run = map(c.arguments);
    EXPECT_EQ(run.status, 1) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir / "norvex.map")) << c.message;
  }
}

}  // namespace

namespace {

// A rod of radius 0.01 m in a window of 0.7 m: the default grid follows the
// elements of its tip, where the stress is highest, so that the rod is
// several cells across, and stops at 401 points along the longer side.
TEST(FieldMapGrid, the_default_grid_resolves_the_slender_rod_where_the_stress_is_highest) {
  test_support::ScratchDir dir;
  fs::copy(test_support::source_dir() / "examples" / "rod_plane", dir.path(), fs::copy_options::recursive);
  ASSERT_EQ(run_program(test_support::ferrinl_path(), {"-1"}, dir.path()).status, 0);
  const auto mapped = run_program(field_map_program, {dir.path().string()}, dir.path());
  ASSERT_EQ(mapped.status, 0) << mapped.err;
  const auto lines = read_lines(dir / "norvex.map");
  const auto size = numbers_of(lines[0]);
  ASSERT_EQ(size.size(), 2u);
  const int nr = int(size[0]), nz = int(size[1]);
  EXPECT_LE(std::max(nr, nz), 401);
  const auto first = numbers_of(lines[1]), last = numbers_of(lines.back());
  const double spacing = (last[0] - first[0]) / (nr - 1);
  EXPECT_LE(spacing, 0.02 / 5) << "fewer than five cells across the rod's diameter";
}

}  // namespace
