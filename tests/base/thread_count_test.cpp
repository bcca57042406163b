// The number of threads (FERRIN_THREADS) changes the speed only: a solving
// run and its post-processing write the same files byte for byte on one
// thread and on several, and the setting itself is checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

using namespace test_support;
namespace fs = std::filesystem;

// Sets FERRIN_THREADS for the programs started while it lives.
class ThreadSetting {
 public:
  explicit ThreadSetting(const std::string& value) {
    if (const char* old = std::getenv("FERRIN_THREADS")) previous_ = old;
    setenv("FERRIN_THREADS", value.c_str(), 1);
  }
  ~ThreadSetting() {
    if (previous_) setenv("FERRIN_THREADS", previous_->c_str(), 1);
    else unsetenv("FERRIN_THREADS");
  }
  ThreadSetting(const ThreadSetting&) = delete;
  ThreadSetting& operator=(const ThreadSetting&) = delete;

 private:
  std::optional<std::string> previous_;
};

// A disc electrode with a rounded edge on a post insulator in an a.c.
// capacitive-resistive field with an external field: corners, triple points
// at both ends of the interface, complex rows, and enough nodes (about 300)
// for the elimination to share out its rows.
constexpr const char* post_insulator =
    "2 1 0 1000.0\n50.0\n2\n1 2\n0 4 100.0 0.0\n1 36 0.3 0.0 0.1\n1 44 0.3 0.1 0.18\n"
    "4 24 0.18 0.32 0.02 0.02 -90.0 90.0\n1 80 0.34 0.18 0.0\n0 1 1.0 4.0 1e10 2e7\n2 110 1e12 0.1 0.0 0.3\n";
constexpr const char* table_names = "electrode unused insulator_air insulator_solid\n";

struct ProgramRun {
  std::string mode;
  std::string answers;
};

// Every file of the directory, by name.
std::vector<std::pair<std::string, std::string>> files_of(const fs::path& dir) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.is_regular_file()) files.emplace_back(entry.path().filename().string(), read_file(entry.path()));
  std::sort(files.begin(), files.end());
  return files;
}

TEST(ThreadCount, one_and_several_threads_write_the_same_files) {
  const std::vector<ProgramRun> runs = {
      {"-1", ""},                                  // solve
      {"2", "2\n0 0.05\n0.25 0.5\n0.12 0.0\n0.12 0.4\n"},  // field along lines
      {"3", "1\n60\nn\nn\n"},                      // equipotential line
      {"6", "0.15 0.2\n"},                         // field line
  };
  std::vector<std::pair<std::string, std::string>> results[2];
  const std::string settings[2] = {"1", "4"};
  for (int k = 0; k < 2; ++k) {
    ScratchDir dir;
    write_file(dir / "norvex.in", post_insulator);
    write_file(dir / "fnam.in", table_names);
    const ThreadSetting threads(settings[k]);
    for (const ProgramRun& run : runs) {
      const ProgramResult r = run_program(ferrinl_path(), {run.mode}, dir.path(), run.answers);
      ASSERT_EQ(r.status, 0) << "mode " << run.mode << " on " << settings[k] << " threads: " << r.err;
      // Progress is for a terminal only: nothing on a redirected error stream.
      EXPECT_EQ(r.err, "") << "mode " << run.mode;
    }
    results[k] = files_of(dir.path());
  }
  ASSERT_EQ(results[0].size(), results[1].size());
  EXPECT_GE(results[0].size(), 10u);  // norvex.out, .con, .q, .rsl, .lin, .fld, the tables ...
  for (std::size_t i = 0; i < results[0].size(); ++i) {
    EXPECT_EQ(results[0][i].first, results[1][i].first);
    EXPECT_TRUE(results[0][i].second == results[1][i].second) << results[0][i].first << " differs";
  }
}

// The same arrangement in a d.c. field (a real system), by the dense
// elimination and by the compressed solver; and the resistive one (a
// complex system) by the compressed solver.
constexpr const char* post_insulator_dc =
    "0 1 0 1000.0\n2\n1 2\n0 4 100.0\n1 36 0.3 0.0 0.1\n1 44 0.3 0.1 0.18\n"
    "4 24 0.18 0.32 0.02 0.02 -90.0 90.0\n1 80 0.34 0.18 0.0\n0 1 1.0 4.0\n2 110 0.1 0.0 0.3\n";

TEST(ThreadCount, both_solvers_of_real_and_complex_systems_write_the_same_files_on_any_count) {
  const struct {
    const char* name;
    const char* problem;
    const char* solver;
  } cases[] = {{"dense, real", post_insulator_dc, "dense"},
               {"compressed, real", post_insulator_dc, "compressed"},
               {"compressed, complex", post_insulator, "compressed"}};
  for (const auto& c : cases) {
    const std::string solver = c.name;
    std::vector<std::pair<std::string, std::string>> results[2];
    const std::string settings[2] = {"1", "4"};
    for (int k = 0; k < 2; ++k) {
      ScratchDir dir;
      write_file(dir / "norvex.in", c.problem);
      write_file(dir / "fnam.in", table_names);
      const ThreadSetting threads(settings[k]);
      const ProgramResult r = run_program(ferrinl_path(), {"-1", "--solver", c.solver}, dir.path());
      ASSERT_EQ(r.status, 0) << solver << " on " << settings[k] << " threads: " << r.err;
      results[k] = files_of(dir.path());
    }
    ASSERT_EQ(results[0].size(), results[1].size()) << solver;
    for (std::size_t i = 0; i < results[0].size(); ++i)
      EXPECT_TRUE(results[0][i].second == results[1][i].second) << solver << ": " << results[0][i].first << " differs";
  }
}

TEST(ThreadCount, a_setting_that_is_not_a_thread_count_is_refused) {
  for (const std::string value : {"0", "-2", "four", "3x", "99999999999999999999", "2000"}) {
    ScratchDir dir;
    write_file(dir / "norvex.in", post_insulator);
    write_file(dir / "fnam.in", table_names);
    const ThreadSetting threads(value);
    const ProgramResult r = run_program(ferrinl_path(), {"-1"}, dir.path());
    EXPECT_EQ(r.status, 1) << value;
    EXPECT_NE(r.err.find("FERRIN_THREADS"), std::string::npos) << value << ": " << r.err;
    EXPECT_NE(r.err.find("\"" + value + "\""), std::string::npos) << value << ": " << r.err;
    EXPECT_FALSE(fs::exists(dir / "norvex.out")) << value << ": the run must not start";
  }
}

}  // namespace
