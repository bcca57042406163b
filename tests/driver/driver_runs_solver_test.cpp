// vferrin as a program, with a stand-in solver next to it: how the solver is
// started, the iteration count and histories, clean-up, and the failures of
// a solver run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

using namespace test_support;
namespace fs = std::filesystem;

namespace {

// A scratch directory with bin/vferrin (a copy of the program under test),
// optionally bin/ferrinl (a stand-in script), and the working directory work/.
struct DriverBench {
  ScratchDir root;
  fs::path bin = root / "bin";
  fs::path work = root / "work";

  explicit DriverBench(const std::string& solver_script) {
    fs::create_directories(bin);
    fs::create_directories(work);
    fs::copy_file(VFERRIN_PATH, bin / "vferrin");
    if (!solver_script.empty()) {
      write_file(bin / "ferrinl", "#!/bin/sh\n" + solver_script);
      fs::permissions(bin / "ferrinl", fs::perms::owner_all);
    }
  }
  ProgramResult run() const { return run_program((bin / "vferrin").string(), {}, work); }
  bool has(const std::string& name) const { return fs::exists(work / name); }
};

// Volume iteration on boundary 2 driven by the resultant stress.
std::string volume_settings(int history_step, int max_iterations) {
  return "settings for test runs\n1\nnull 0\npoint_file 0\ninitial_charge 0\nvol 1\nnv 1\nb: 2\n"
         "component 1\nvol_step " +
         std::to_string(history_step) +
         "\nsur 0\nns 1\nr: 0 0\nsur_step 1\ncharge 0\nnc 1\nn: 0 0\nmax_it " +
         std::to_string(max_iterations) + "\ntol 1.0\n";
}

// Records what it was started with and which pass it was given, creates
// norvex.out anew as the solver does, and writes stresses that settle in its
// third run (10 -> 15 -> 15.1 at node 5; 20 throughout at node 6).
const char* const kSettlingSolver =
    "echo \"$#:$1:$PWD\" >> calls.log\n"
    "cat v_norvex.vin >> passes.log\n"
    "n=$(cat count 2>/dev/null || echo 0); n=$((n+1)); echo $n > count\n"
    "case $n in 1) s=10.0;; 2) s=15.0;; *) s=15.1;; esac\n"
    "echo \"solver run $n\" > norvex.out\n"
    "printf '2\\n5\\t%s\\t1.0\\t2.0\\n6\\t20.0\\t1.0\\t2.0\\n' \"$s\" > norvex.ernt\n";

void prepare_volume_run(const DriverBench& bench, int history_step, int max_iterations) {
  write_file(bench.work / "vferrin.in", volume_settings(history_step, max_iterations));
  write_file(bench.work / "rho_vol.in", "0 1e14\n10 1e12\n20 1e10\n");
}

}  // namespace

TEST(DriverRunsSolver, solver_next_to_driver_runs_in_the_working_directory_until_stresses_settle) {
  DriverBench bench(kSettlingSolver);
  prepare_volume_run(bench, 1, 10);
  const ProgramResult r = bench.run();
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string call = "1:0:" + fs::canonical(bench.work).string();
  EXPECT_EQ(read_lines(bench.work / "calls.log"), (std::vector<std::string>{call, call, call}));
  EXPECT_EQ(read_file(bench.work / "passes.log"), "1\n0\t1\n1\n1\n0\t2\n1\n1\n0\t2\n1\n");
  EXPECT_EQ(read_file(bench.work / "norvex.out"),
            "solver run 3\n\n\n\t !!  RESULTS  FOR  ITERATION  NO.  =    3\n");
  EXPECT_EQ(r.out, "Iteration No.  2\t 3\n");
  // Exchange files gone, histories written.
  for (const char* name : {"v_norvex.itr", "v_norvex.null", "v_norvex.ain", "v_norvex.vin", "v_norvex.sin",
                           "v_norvex.nin", "v_norvex.vol", "norvex.ernt"})
    EXPECT_FALSE(bench.has(name)) << name;
  EXPECT_TRUE(bench.has("norvex.vol_it"));
  EXPECT_TRUE(bench.has("norvex.evol_it"));
}

TEST(DriverRunsSolver, history_columns_follow_the_step_and_end_with_the_last_iteration) {
  const struct {
    int step;
    const char* node5_stresses;
  } cases[] = {
      {1, "5\t10.000000\t15.000000\t15.100000\t"},
      {2, "5\t10.000000\t15.100000\t"},
      {5, "5\t10.000000\t15.100000\t"},  // the last iteration is always written
      {0, "5\t10.000000\t15.000000\t15.100000\t"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "history step " << c.step);
    DriverBench bench(kSettlingSolver);
    prepare_volume_run(bench, c.step, 10);
    const ProgramResult r = bench.run();
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> stresses = read_lines(bench.work / "norvex.evol_it");
    ASSERT_EQ(stresses.size(), 5u);
    EXPECT_EQ(stresses[0], "# Column 1 -- Nodes on the selected dielectric boundaries");
    EXPECT_EQ(stresses[1], "# Column 2 -- Stress for Iter#1, Last Column -- Stress for last Iter");
    EXPECT_EQ(stresses[3], c.node5_stresses);
    const std::vector<std::string> rhos = read_lines(bench.work / "norvex.vol_it");
    ASSERT_EQ(rhos.size(), 5u);
    EXPECT_EQ(rhos[1], "# Column 2 -- Vol-Rho for Iter#1, Last Column -- Vol-Rho for last Iter");
    // Node 6 stays at 20 V/m: the table's last resistivity in every column.
    const std::string node6 = rhos[4];
    EXPECT_EQ(node6.substr(0, 2), "6\t");
    EXPECT_EQ(std::count(node6.begin(), node6.end(), '\t'),
              std::count(stresses[3].begin(), stresses[3].end(), '\t'));
  }
}

// An iteration stopped by max_iterations = 1 has not converged: it says so
// and ends with the status for that, after writing its histories.
TEST(DriverRunsSolver, single_iteration_writes_no_iteration_line) {
  DriverBench bench(kSettlingSolver);
  prepare_volume_run(bench, 1, 1);
  const ProgramResult r = bench.run();
  ASSERT_EQ(r.status, 2) << r.err;
  const std::string message = "not converged after 1 iterations: one iteration has nothing to compare its values with";
  EXPECT_NE(r.out.find(message), std::string::npos) << r.out;
  EXPECT_EQ(read_file(bench.work / "norvex.out"), "solver run 1\n\n" + message + "\n");
  EXPECT_EQ(read_lines(bench.work / "norvex.evol_it")[3], "5\t10.000000\t");
}

TEST(DriverRunsSolver, failing_solver_names_the_iteration_and_keeps_the_last_good_files) {
  const struct {
    const char* name;
    const char* script;  // "" = no solver next to the driver
    const char* expected_error;
    bool first_iteration_good;
  } cases[] = {
      {"failure status in the second run",
       "if [ -f once ]; then exit 3; fi\ntouch once\n"
       "printf '1\\n5\\t10.0\\t1.0\\t2.0\\n' > norvex.ernt\n",
       "Iteration 2 failed: the solver ", true},
      {"stale stress file from the first run is not read again",
       "if [ -f once ]; then exit 0; fi\ntouch once\n"
       "printf '1\\n5\\t10.0\\t1.0\\t2.0\\n' > norvex.ernt\n",
       "Can not open file norvex.ernt for reading !\nIteration 2 failed: the solver's results could not be used. "
       "The driver's files of iteration 1 are kept.\n",
       true},
      {"stress file shorter than its count", "printf '3\\n5\\t10.0\\t1.0\\t2.0\\n' > norvex.ernt\n",
       "norvex.ernt: announces 3 records but holds only 1\nIteration 1 failed", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DriverBench bench(c.script);
    prepare_volume_run(bench, 1, 5);
    const ProgramResult r = bench.run();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.expected_error), std::string::npos) << r.err;
    // Nothing is cleaned up, and the resistivities of the last good iteration stay.
    EXPECT_TRUE(bench.has("v_norvex.vin"));
    EXPECT_EQ(bench.has("v_norvex.vol"), c.first_iteration_good);
    if (c.first_iteration_good) {
      EXPECT_EQ(read_file(bench.work / "v_norvex.vol"), "5\t1000000000000\n");
      // The completed first iteration's histories are written before the failure is reported.
      EXPECT_EQ(read_lines(bench.work / "norvex.evol_it").at(3), "5\t10.000000\t");
      EXPECT_TRUE(bench.has("norvex.vol_it"));
    } else {
      EXPECT_FALSE(bench.has("norvex.vol_it"));
    }
  }
}

TEST(DriverRunsSolver, exit_status_and_signal_are_reported) {
  const struct {
    const char* script;
    const char* expected;
  } cases[] = {{"exit 3\n", "ended with exit status 3"}, {"kill -9 $$\n", "was ended by signal 9"}};
  for (const auto& c : cases) {
    DriverBench bench(c.script);
    prepare_volume_run(bench, 1, 5);
    const ProgramResult r = bench.run();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
  }
}

TEST(DriverRunsSolver, missing_solver_is_reported) {
  for (const std::string dir : {"/usr/local/bin", "/usr/bin", "/bin"})
    if (fs::exists(fs::path(dir) / "ferrinl")) GTEST_SKIP() << "a ferrinl is installed on the search path";
  DriverBench bench("");
  prepare_volume_run(bench, 1, 5);
  const ProgramResult r = bench.run();
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Iteration 1 failed: the solver ferrinl could not be started"), std::string::npos)
      << r.err;
}

TEST(DriverRunsSolver, plain_run_starts_the_solver_once_with_every_iteration_off) {
  DriverBench bench(kSettlingSolver);
  std::string settings = volume_settings(1, 10);
  settings.replace(settings.find("\n1\n"), 3, "\n0\n");  // iterate_flag 0
  write_file(bench.work / "vferrin.in", settings);
  write_file(bench.work / "norvex.qout", "charges of an earlier run\n");
  const ProgramResult r = bench.run();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(bench.work / "passes.log"), "0\n");
  EXPECT_EQ(read_file(bench.work / "count"), "1\n");
  EXPECT_FALSE(bench.has("norvex.qout"));
  EXPECT_TRUE(bench.has("norvex.ernt"));  // not an exchange file of this run
  EXPECT_FALSE(bench.has("v_norvex.itr"));
  EXPECT_EQ(r.out, "\n");
}

// The driver's options print and touch nothing; every other argument is
// refused before a series could overwrite the directory's results.
TEST(DriverRunsSolver, options_touch_nothing_and_other_arguments_are_refused) {
  const struct {
    std::vector<std::string> arguments;
    int status;
    const char* text;  // on standard output for 0, standard error otherwise
  } cases[] = {
      {{"--help"}, 0, "Usage: vferrin"},
      {{"-h"}, 0, "Exit status: 0 done"},
      {{"--version"}, 0, "vferrin "},
      {{"-x"}, 1, "vferrin takes no arguments (\"-x\" given)"},
      {{"run"}, 1, "Usage: vferrin"},
      {{"--help", "now"}, 1, "vferrin takes no arguments"},
  };
  for (const auto& c : cases) {
    DriverBench bench(kSettlingSolver);
    prepare_volume_run(bench, 1, 10);
    write_file(bench.work / "norvex.out", "results of an earlier series\n");
    const ProgramResult r = run_program((bench.bin / "vferrin").string(), c.arguments, bench.work);
    EXPECT_EQ(r.status, c.status) << c.arguments[0];
    EXPECT_NE((c.status == 0 ? r.out : r.err).find(c.text), std::string::npos) << r.out << r.err;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(bench.work)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"norvex.out", "rho_vol.in", "vferrin.in"})) << c.arguments[0];
    EXPECT_EQ(read_file(bench.work / "norvex.out"), "results of an earlier series\n");
  }
}
