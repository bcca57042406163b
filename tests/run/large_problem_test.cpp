// Limits of the problem size: counts beyond int are refused by the reader, a
// system too large for the machine's memory is refused before its matrix is
// allocated, and a problem of 5000 nodes is read, fits and solves.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "solver/run/create_system_matrix.h"
#include "tests/support/problem_reading.h"
#include "tests/support/test_support.h"

namespace {

using namespace test_support;

// A sphere electrode of radius 1 m at 100 V, centre 2 m above the ground
// plane, as one arc of `elements` elements from the bottom to the top pole
// (elements + 1 nodes).
std::string sphere_above_plane(const std::string& elements) {
  return "0 1 0 0.0\n1\n1\n0 1 100.0\n4 " + elements + " 0.0 2.0 1.0 1.0 -90.0 90.0\n";
}

TEST(ProblemSize, counts_beyond_the_range_of_int_or_the_node_limit_are_refused_by_the_reader) {
  struct Case {
    const char* name;
    std::string problem;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"elements beyond int", sphere_above_plane("2147483648"), "line 5: boundary 1, segment 1: expected number of elements"},
      {"elements beyond long", sphere_above_plane("99999999999999999999999"),
       "line 5: boundary 1, segment 1: expected number of elements"},
      {"boundaries beyond int", "0 1 0 0.0\n4294967297\n1\n", "line 2: expected number of boundaries"},
      {"segments beyond int", "0 1 0 0.0\n1\n1\n0 2147483647 100.0\n", "line 4: boundary 1: expected number of segments"},
      {"elements that together pass the node limit",
       "0 1 0 0.0\n1\n1\n0 2 100.0\n4 600000 0.0 2.0 1.0 1.0 -90.0 0.0\n4 600000 0.0 2.0 1.0 1.0 0.0 90.0\n",
       "line 6: boundary 1, segment 2: expected number of elements"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    write_file(dir / "norvex.in", c.problem);
    write_file(dir / "fnam.in", "s1 s2\n");
    const ProgramResult r = run_program(ferrinl_path(), {"-1"}, dir.path());
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_NE(r.err.find("Error in norvex.in, " + std::string(c.message)), std::string::npos) << c.name << ": "
                                                                                               << r.err;
  }
}

// A million nodes pass the reader but their matrix (7.3 TiB) fits no machine:
// the run stops with the size it needs before anything is allocated for it.
TEST(ProblemSize, a_system_beyond_the_memory_is_refused_with_the_size_it_needs) {
  ScratchDir dir;
  write_file(dir / "norvex.in", sphere_above_plane("999990"));
  write_file(dir / "fnam.in", "s1 s2\n");
  // The dense matrix of a d.c. problem (real, 8 bytes an entry).
  const ProgramResult r = run_program(ferrinl_path(), {"-1", "--solver", "dense"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Error: the system of 999991 nodes needs 7450.5 GiB of memory for its matrix, more than "
                       "this machine has"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "norvex.q"));
}

// Many boundaries of one element each: the stages whose cost grows with
// nodes times boundaries come after the memory check, so the refusal comes
// at once (it took minutes when the geometry stage came first).
TEST(ProblemSize, many_small_boundaries_are_refused_before_the_geometry_stage) {
  const int boundaries = 35000;
  std::string problem = "0 0 0 0.0\n" + std::to_string(boundaries) + "\n";
  for (int k = 0; k < boundaries; ++k) problem += "1 ";
  problem += "\n";
  for (int k = 0; k < boundaries; ++k)
    problem += "0 1 100.0\n5 1 " + std::to_string(k) + " 1.0 " + std::to_string(k) + ".5 1.0\n";
  ScratchDir dir;
  write_file(dir / "norvex.in", problem);
  write_file(dir / "fnam.in", "s1 s2\n");
  const auto start = std::chrono::steady_clock::now();
  const ProgramResult r = run_program(ferrinl_path(), {"-1", "--solver", "dense"}, dir.path());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Error: the system of 70000 nodes needs"), std::string::npos) << r.err;
  EXPECT_LT(seconds, 30.0);
}

// The check compares with what the system reports as available, not with
// the total: a system that fits the machine but not its free memory (other
// work holds the rest) is refused too.
TEST(ProblemSize, a_system_beyond_the_available_memory_is_refused) {
  double total_kib = 0, available_kib = 0;
  std::FILE* meminfo = std::fopen("/proc/meminfo", "r");
  if (!meminfo) GTEST_SKIP() << "no /proc/meminfo";
  char line[256];
  while (std::fgets(line, sizeof line, meminfo)) {
    std::sscanf(line, "MemTotal: %lf kB", &total_kib);
    std::sscanf(line, "MemAvailable: %lf kB", &available_kib);
  }
  std::fclose(meminfo);
  if (!(available_kib > 0) || total_kib - available_kib < 0.1 * total_kib)
    GTEST_SKIP() << "less than a tenth of the memory is in use: no size lies between available and total";
  // A matrix halfway between what is available and the total.
  const double bytes = 0.5 * (available_kib + total_kib) * 1024.0;
  const long nodes = std::lround(std::sqrt(bytes / 8.0)) - 5;  // a real matrix: d.c.
  ScratchDir dir;
  write_file(dir / "norvex.in", sphere_above_plane(std::to_string(nodes - 1)));
  write_file(dir / "fnam.in", "s1 s2\n");
  const ProgramResult r = run_program(ferrinl_path(), {"-1", "--solver", "dense"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("of memory for its matrix, more than this machine has available"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "norvex.q"));
}

TEST(ProblemSize, a_problem_of_5000_nodes_is_read_and_its_system_fits) {
  const problem_test::ReadProblem p = problem_test::read_problem_text(sphere_above_plane("4999"));
  EXPECT_EQ(p.model.last_node, 4999);
  EXPECT_EQ(p.model.boundary_node_range[2], 4999);
  const SystemMatrix matrix = create_system_matrix(p.model.last_node);  // 200 MB
  EXPECT_EQ(system_matrix_bytes(p.model.last_node), 5004ull * 5004ull * sizeof(Complex));
}

// About two minutes of processor time (some seconds on all cores of the
// optimised build): skipped under the sanitizers unless FERRIN_LARGE_TESTS is
// set.
TEST(ProblemSize, sphere_above_plane_of_5000_nodes_solves_to_the_image_charge) {
  if (sanitized_build() && !std::getenv("FERRIN_LARGE_TESTS"))
    GTEST_SKIP() << "too slow under the sanitizers; set FERRIN_LARGE_TESTS=1 to run it";
  ScratchDir dir;
  write_file(dir / "norvex.in", sphere_above_plane("4999"));
  write_file(dir / "fnam.in", "s1 s2\n");
  const ProgramResult r = run_program(ferrinl_path(), {"-1"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_lines(dir / "norvex.q").size(), 5000u);

  // Capacitance of a sphere above a conducting plane by image charges:
  // C = 4 pi eps0 a sinh(alpha) sum 1 / sinh(n alpha), cosh(alpha) = h / a.
  const double pi = 4.0 * std::atan(1.0);
  const double alpha = std::acosh(2.0);
  double sum = 0.0;
  for (int n = 1; n < 60; ++n) sum += 1.0 / std::sinh(n * alpha);
  const double eps0_pc = 8.852;  // pF/m: the charge is reported in pC
  const double expected_pc = 4.0 * pi * eps0_pc * 1.0 * 100.0 * std::sinh(alpha) * sum;
  const std::string report = read_file(dir / "norvex.out");
  const std::string label = "Charge on Boundary   1\t=\t";
  const std::size_t at = report.find(label);
  ASSERT_NE(at, std::string::npos);
  const double charge_pc = std::strtod(report.c_str() + at + label.size(), nullptr);
  EXPECT_NEAR(charge_pc, expected_pc, 0.002 * expected_pc);
}

}  // namespace
