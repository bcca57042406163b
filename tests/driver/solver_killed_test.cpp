// The solver killed under the driver at random moments (while it assembles
// and solves, while it writes its results), in the first or a later
// iteration: the driver reports the failed iteration and ends with status 1,
// and the user's files are exactly as they were.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/support/file_changes.h"
#include "tests/support/reliability_fixtures.h"
#include "tests/support/small_problems.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace test_support;

// The rod and interface of the tiny problem with ten times the elements of
// each segment (182 nodes): a run long enough to be interrupted at chosen
// moments.
const std::string problem = file_changes::changed(
    small_problems::tiny_problem, {file_changes::value_on_line(5, 2, "40"), file_changes::value_on_line(6, 2, "60"),
                                   file_changes::value_on_line(8, 2, "50"), file_changes::value_on_line(9, 2, "30")});

constexpr int nodes = 182;

// Charge accumulation on interface nodes for two iterations; a tolerance
// of 1e-9 % is not met, so the solver runs twice.
constexpr const char* settings =
    "solver killed test run\n1\nnull 0\npoint 0\nain 0\n"
    "vol 0\nnv 1\nb: 2\ncomponent 1\nvstep 1\n"
    "sur 0\nns 1\nr: 102 110\nsstep 1\n"
    "charge 1\nnc 1\nn: 102 170\n"
    "max_it 2\ntol 1e-9\n";

void write_user_files(const fs::path& dir) {
  write_file(dir / "norvex.in", problem);
  write_file(dir / "fnam.in", reliability::tiny_names);
  write_file(dir / "vferrin.in", settings);
  write_file(dir / "rho_vol.in", "0 1e14\n10 1e12\n");
  write_file(dir / "rho_sur.in", "0 1e15\n5 1e13\n");
  write_file(dir / "rho_sur_pnt.in", "102 104 1e13\n");
}

double solver_seconds() {
  ScratchDir dir;
  write_user_files(dir.path());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(run_program(FERRINL_PATH, {"-1"}, dir.path()).status, 0);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A stand-in "ferrinl" beside a copy of the driver: it passes every run to
// the real solver, but kills the run number `victim` after `delay` seconds
// and leaves the mark "solver_was_killed" if the kill came before the end
// (the run ended by SIGKILL, status 128 + 9 from the shell).
void install_launcher(const fs::path& bin, int victim, double delay) {
  fs::create_directories(bin);
  fs::copy_file(VFERRIN_PATH, bin / "vferrin");
  char delay_text[32];
  std::snprintf(delay_text, sizeof delay_text, "%.3f", delay);
  write_file(bin / "ferrinl",
             std::string("#!/bin/sh\n") + "n=$(cat launcher_runs 2>/dev/null || echo 0)\nn=$((n + 1))\n" +
                 "echo $n > launcher_runs\n" + "if [ \"$n\" -ne " + std::to_string(victim) + " ]; then exec \"" +
                 FERRINL_PATH + "\" \"$@\"; fi\n" + "\"" + FERRINL_PATH + "\" \"$@\" &\npid=$!\nsleep " +
                 delay_text + "\n" + "kill -9 $pid 2>/dev/null\n" +
                 // A kill that meets a solver already ended but not yet
                 // reaped succeeds too: only the status tells a killed run.
                 "wait $pid\nstatus=$?\nif [ $status -eq 137 ]; then echo yes > solver_was_killed; fi\n" +
                 "exit $status\n");
  fs::permissions(bin / "ferrinl", fs::perms::owner_all);
}

TEST(SolverKilled, a_solver_killed_at_random_moments_fails_its_iteration_and_keeps_the_users_files) {
  const double run_time = solver_seconds();
  std::mt19937 random(20261222);  // fixed: the same moments in every run of the test
  std::uniform_real_distribution<double> early(0.02, 0.25), late(0.6, 0.95);
  struct Moment {
    int victim;     // which solver run of the series
    double delay;   // s after its start
  };
  const std::vector<Moment> moments = {{1, early(random) * run_time},
                                       {1, late(random) * run_time},
                                       {2, early(random) * run_time},
                                       {2, late(random) * run_time}};
  int killed = 0;
  for (const Moment& m : moments) {
    ScratchDir dir;
    write_user_files(dir.path());
    const auto before = reliability::user_files(dir.path());
    install_launcher(dir / "bin", m.victim, m.delay);
    const ProgramResult r = run_program((dir / "bin" / "vferrin").string(), {}, dir.path());
    const std::string where = "run " + std::to_string(m.victim) + " after " + std::to_string(m.delay) + " s";
    EXPECT_EQ(reliability::user_files(dir.path()), before) << where;
    if (!fs::exists(dir / "solver_was_killed")) {
      // The solver ended before the kill; a tolerance of 1e-9 % is not met in two iterations.
      EXPECT_EQ(r.status, 2) << where << ": " << r.err;
      continue;
    }
    ++killed;
    EXPECT_EQ(r.status, 1) << where;
    const std::string failed = "Iteration " + std::to_string(m.victim) + " failed: the solver";
    EXPECT_NE(r.err.find(failed), std::string::npos) << where << ": " << r.err;
    if (m.victim == 2) {
      EXPECT_NE(r.err.find("files of iteration 1 are kept"), std::string::npos) << r.err;
    }
    // The series stops at the failed run.
    EXPECT_EQ(read_file(dir / "launcher_runs"), std::to_string(m.victim) + "\n") << where;
    // The stored results are those of the last complete run, or the killed
    // run's own once it had finished them, but always whole: one line per
    // node of the charges, the maximum's node and nine lines per node of the
    // node results. Before the first run completes there are none.
    if (m.victim == 2 || fs::exists(dir / "norvex.q")) {
      EXPECT_EQ(read_lines(dir / "norvex.q").size(), std::size_t(nodes)) << where;
      if (fs::exists(dir / "norvex.rsl")) {
        EXPECT_EQ(read_lines(dir / "norvex.rsl").size(), std::size_t(1 + 9 * nodes)) << where;
      }
    }
    if (m.victim == 2) {
      EXPECT_TRUE(fs::exists(dir / "norvex.rsl")) << where;
    }
    // A killed run leaves at most its temporary file, which the next driven run removes.
  }
  // The early moments lie well inside a solver run.
  EXPECT_GE(killed, 2);
}

}  // namespace
