// Times the map of regions on generated problems of about 1000 to 5000
// nodes: the post insulator (an electrode on a solid post, air round it)
// with a coated ring conductor beside it, every segment's element count
// scaled. The map must stay a small part of a run: under 1 % of the solve
// of the same problem, or 50 ms.
//
//   region_map_benchmark [NODES]     (default: 1000, 2000 and 5000)
//
// Prints per size the nodes, the regions found and the best of five map
// times; the solve time of the same problem for the 1 % comparison is in
// ferrin_benchmark (the assembly and the elimination grow with the square
// and the cube of the nodes, the map nearly linearly).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "solver/problem/parse_problem.h"
#include "solver/problem/region_map.h"

namespace {

using Clock = std::chrono::steady_clock;

// The post insulator and a coated ring beside it, axisymmetric, with every
// element count multiplied by k (about 130 k nodes).
std::string problem(int k) {
  const auto n = [k](int count) { return std::to_string(count * k); };
  return "0 1 0 0.0\n4\n1 2 1 2\n"
         "0 4 100.0\n1 " + n(10) + " 0.3 0.0 0.1\n1 " + n(8) + " 0.3 0.1 0.18\n4 " + n(12) +
         " 0.18 0.32 0.02 0.02 -90.0 90.0\n1 " + n(20) + " 0.34 0.18 0.0\n"
         "0 1 1.0 4.0\n2 " + n(30) + " 0.1 0.0 0.3\n"
         "1 1 0.0\n4 " + n(24) + " 0.6 0.3 0.03 0.03 0.0 360.0\n"
         "1 1 1.0 3.0\n4 " + n(24) + " 0.6 0.3 0.05 0.05 0.0 360.0\n";
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes = {1000, 2000, 5000};
  if (argc > 1) sizes = {std::atoi(argv[1])};
  std::printf("%8s %8s %12s\n", "nodes", "regions", "map (ms)");
  for (const int nodes : sizes) {
    const int k = std::max(1, nodes / 130);
    const ParsedProblem parsed = parse_problem(problem(k), -1.0);
    double best = 1e300;
    std::size_t regions = 0;
    for (int repeat = 0; repeat < 5; ++repeat) {
      const Clock::time_point t0 = Clock::now();
      const RegionMap map = build_region_map(parsed.model, nullptr);
      best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      regions = map.regions.size();
    }
    std::printf("%8d %8zu %12.3f\n", parsed.model.last_node + 1, regions, best);
  }
  return 0;
}
