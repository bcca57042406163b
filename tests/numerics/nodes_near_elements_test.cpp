// The nodes close to an element that does not end at them, found through a
// grid, against every pair tried: cylinders 1 mm apart (at the origin
// and 1000 m away), a ring just above a line of two long elements, and a
// lone circle, where no node is near anything.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "solver/numerics/near_element_mode.h"
#include "solver/numerics/nodes_near_elements.h"
#include "tests/support/problem_reading.h"

namespace {

std::vector<unsigned char> every_pair(const ProblemModel& m) {
  std::vector<unsigned char> near(std::size_t(m.last_node + 1), 0);
  for (int n = 0; n <= m.last_node; ++n)
    for (int b = 0; b <= m.last_boundary; ++b) {
      const int first = boundary_first_node(m, b), last_element = boundary_last_element(m, b);
      for (int p = first; p <= last_element; ++p) {
        const int q = (p == last_element && boundary_is_closed(m, b)) ? first : p + 1;
        if (p != n && q != n && near_element_mode(m, n, p, q, 0) != 0) near[std::size_t(n)] = 1;
      }
    }
  return near;
}

TEST(NodesNearElements, the_grid_finds_the_nodes_that_every_pair_finds) {
  const struct {
    const char* name;
    std::string problem;
    int least_near;  // nodes that must be found near
  } cases[] = {
      {"cylinders 1 mm apart",
       "0 0 0 0.0\n2\n1 1\n1 1 100.0\n4 100 0.0 3.0 1.0 1.0 0.0 360.0\n1 1 0.0\n"
       "4 100 2.001 3.0 1.0 1.0 181.8 541.8\n",
       2},
      {"the same 1000 m away",
       "0 0 0 0.0\n2\n1 1\n1 1 100.0\n4 100 1000.0 1003.0 1.0 1.0 0.0 360.0\n1 1 0.0\n"
       "4 100 1002.001 1003.0 1.0 1.0 181.8 541.8\n",
       2},
      {"ring just above a line of two long elements",
       "0 1 0 0.0\n2\n1 1\n0 1 100.0\n1 2 0.5 0.0 2.0\n1 1 0.0\n4 80 1.0 0.58 0.05 0.05 0.0 360.0\n", 10},
      {"a lone circle", "0 0 0 0.0\n1\n1\n1 1 100.0\n4 64 0.0 3.0 1.0 1.0 0.0 360.0\n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const problem_test::ReadProblem p = problem_test::read_problem_text(c.problem);
    const std::vector<unsigned char> expected = every_pair(p.model);
    EXPECT_EQ(nodes_near_other_elements(p.model), expected);
    int found = 0;
    for (const unsigned char f : expected) found += f;
    if (c.least_near == 0)
      EXPECT_EQ(found, 0);
    else
      EXPECT_GE(found, c.least_near);
  }
}

}  // namespace
