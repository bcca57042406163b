// Running a post-processing option end to end: a problem solved once in a
// scratch directory, then `ferrinl N` with the dialogue's answers on its
// standard input, and the plotted points read back.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace plot_runs {

struct Point {
  double r = 0.0;  // m
  double z = 0.0;  // m
};

// A directory holding one problem of `boundaries` boundaries, solved.
struct SolvedProblem {
  test_support::ScratchDir dir;
  SolvedProblem(const std::string& problem, int boundaries) {
    test_support::write_file(dir / "norvex.in", problem);
    // The names of the per-boundary tables, both sides of every boundary.
    std::string names;
    for (int b = 1; b <= boundaries; ++b) {
      const std::string n = std::to_string(b);
      names += 'b';
      names += n;
      names += "s1 b";
      names += n;
      names += "s2\n";
    }
    test_support::write_file(dir / "fnam.in", names);
    const auto solved = test_support::run_program(test_support::ferrinl_path(), {"-1"}, dir.path());
    EXPECT_EQ(solved.status, 0) << solved.err;
  }
  test_support::ProgramResult run(const std::string& mode, const std::string& answers) const {
    return test_support::run_program(test_support::ferrinl_path(), {mode}, dir.path(), answers);
  }
};

inline std::vector<double> numbers_of(const std::string& line) {
  std::istringstream in(line);
  std::vector<double> values;
  for (double v; in >> v;) values.push_back(v);
  return values;
}

// The lines of "norvex.eqp": per line, its points in order, without the
// repeats that pad a shorter line to the longest one.
inline std::vector<std::vector<Point>> equipotential_lines(const std::filesystem::path& file, int line_count) {
  std::vector<std::vector<Point>> lines(line_count);
  for (const std::string& row : test_support::read_lines(file)) {
    const std::vector<double> v = numbers_of(row);
    EXPECT_EQ(v.size(), std::size_t(2 * line_count)) << row;
    if (v.size() != std::size_t(2 * line_count)) break;
    for (int i = 0; i < line_count; ++i) {
      const Point p{v[2 * i], v[2 * i + 1]};
      auto& line = lines[i];
      const bool repeat = !line.empty() && line.back().r == p.r && line.back().z == p.z;
      // A closed line ends on its start: that repeat is kept (it follows a
      // different point), the padding repeats are not.
      if (!repeat) line.push_back(p);
    }
  }
  return lines;
}

// Number of times `part` occurs in `text`.
inline int occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

}  // namespace plot_runs
