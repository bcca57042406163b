// No run writes or reports a value that is not a finite number: sources
// whose results would overflow double precision are refused by the reader
// with the limit, and stored results whose derived stresses or charges
// overflow end the run naming the quantity and the node, keeping the files
// as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/file_changes.h"
#include "tests/support/small_problems.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace test_support;

const std::string sphere = small_problems::sphere_above_plane(20);

using file_changes::replaced;

bool holds_non_finite(const fs::path& dir) {
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string text = read_file(entry.path());
    for (const char* word : {"nan", "inf", "NAN", "INF"})
      if (text.find(word) != std::string::npos) return true;
  }
  return false;
}

TEST(NonFiniteResults, sources_beyond_the_limit_are_refused_and_those_at_it_give_finite_results) {
  struct Case {
    const char* name;
    std::string problem;
    const char* message;  // empty: solves
  };
  const Case cases[] = {
      {"potential of 1e101 V", replaced(sphere, "100.0", "1e101"),
       "line 4: boundary 1: the potential magnitude 1e101 is beyond the limit of 1e100 V"},
      {"potential of -1e300 V, a.c.", replaced(replaced(sphere, "100.0", "-1e300 0.0"), "0 1 0 0.0", "1 1 0 0.0"),
       "the potential magnitude -1e300 is beyond the limit of 1e100 V"},
      {"external field of 1e307 V/m", replaced(sphere, "0 1 0 0.0", "0 1 0 1e307"),
       "line 1: the external field intensity 1e307 is beyond the limit of 1e100 V/m"},
      {"potential at the limit", replaced(sphere, "100.0", "1e100"), ""},
      {"potential and external field at the limit, planar",
       "0 0 0 -1e100\n1\n1\n1 1 1e100\n4 20 0.0 2.0 1.0 1.0 0.0 360.0\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    write_file(dir / "norvex.in", c.problem);
    write_file(dir / "fnam.in", "a b\n");
    const ProgramResult r = run_program(ferrinl_path(), {"-1"}, dir.path());
    if (std::string(c.message).empty()) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_FALSE(holds_non_finite(dir.path()));
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
  }
}

// Each line's first number replaced by `value`, from line `from` on.
std::string first_numbers_replaced(const std::string& text, int from, const std::string& value) {
  std::istringstream in(text);
  std::string line, out;
  for (int k = 1; std::getline(in, line); ++k) {
    if (k >= from) line = value + line.substr(line.find_first_of(" \t"));
    out += line + "\n";
  }
  return out;
}

TEST(NonFiniteResults, stored_results_whose_stresses_or_charges_overflow_end_the_run_naming_them) {
  struct Case {
    const char* name;
    const char* file;
    int from_line;
    const char* value;
    const char* message;
  };
  const Case cases[] = {
      {"node results of 1e300", "norvex.rsl", 2, "1e300",
       "Error: the magnitude of the potential at node 0 (boundary 1) is not a finite number"},
      {"charge densities of 1.7e308", "norvex.q", 1, "1.7e308",
       "Error: the integrated charge of boundary 1 is not a finite number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    write_file(dir / "norvex.in", sphere);
    write_file(dir / "fnam.in", "a b\n");
    ASSERT_EQ(run_program(ferrinl_path(), {"-1"}, dir.path()).status, 0);
    const std::string spoilt = first_numbers_replaced(read_file(dir / c.file), c.from_line, c.value);
    write_file(dir / c.file, spoilt);
    // Without the record of the stored results, which would refuse the
    // changed file before it is read (results of an earlier version).
    fs::remove(dir / "norvex.fpr");
    const std::string tables = read_file(dir / "a");
    // Run mode 7 only rewrites the reports from the stored results.
    const ProgramResult r = run_program(ferrinl_path(), {"7"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_TRUE(read_file(dir / c.file) == spoilt) << "the stored file was rewritten";
    EXPECT_TRUE(read_file(dir / "a") == tables) << "the table was rewritten";
  }
}

}  // namespace
