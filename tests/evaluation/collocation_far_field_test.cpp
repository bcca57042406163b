// The collocation evaluation with its far field from low-rank blocks against
// the evaluation that sums every element at every node, on problems with
// every kind of node: smooth nodes (a sphere above the plane, also against
// its image series), a planar pair of conductors, corners, dielectric
// interfaces with triple points in an external field, and an a.c. field of
// two phases (complex charges). The same bits on every thread count, and the
// highest stress found at the same node.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "solver/evaluation/collocation_far_field.h"
#include "solver/evaluation/evaluate_collocation_nodes.h"
#include "solver/evaluation/field_at_point.h"
#include "solver/evaluation/find_near_elements.h"
#include "solver/evaluation/phasor_helpers.h"
#include "solver/numerics/coefficient_kernels.h"
#include "solver/numerics/prepare_kernel_geometry.h"
#include "solver/problem/element_geometry.h"
#include "solver/run/compute_boundary_geometry.h"
#include "solver/run/read_iteration_inputs.h"
#include "solver/run/set_up_and_solve.h"
#include "tests/support/small_problems.h"
#include "tests/support/stage_run_setup.h"
#include "tests/support/test_support.h"

namespace {

using namespace test_support;

// Runs the stages in the order they depend on each other and stops before the evaluation, so a
// test can evaluate one set of charges several times with different settings. The solver choice is
// set on the prepared run, before the inputs are read and the system is solved. Callers enter a
// scratch directory first.
RunState solved_compressed(const std::string& problem) {
  RunState run = stage_setup::prepare_run(problem);
  run.options.solver = SolverChoice::compressed;
  read_iteration_inputs(run);
  compute_boundary_geometry(run);
  set_up_and_solve(run);
  return run;
}

// The nine node arrays of a solution, as one record to compare.
struct NodeResults {
  // The order matters: evaluated() fills this record by position, so an array added or moved here
  // has to be added or moved in its return list too.
  std::vector<Complex> potential, er1, ez1, en1, et1, er2, ez2, en2, et2;
  int max_stress_node = -1;
  double max_stress_phase = 0.0;
};

// Evaluates the charges already held in run and returns copies of the results, so the next call
// may overwrite the arrays in run without touching an earlier record. The compression settings it
// writes stay in run afterwards.
NodeResults evaluated(RunState& run, bool far_field, int threads, int leaf_size = 16) {
  // Resizing with assign also zeroes the nine arrays. Otherwise a node the evaluation skipped
  // would keep the value of the previous call and seem to agree with it.
  const std::size_t n = std::size_t(run.model.last_node + 5);
  for (auto* v : {&run.node_potential, &run.node_er1, &run.node_ez1, &run.node_en1, &run.node_et1, &run.node_er2,
                  &run.node_ez2, &run.node_en2, &run.node_et2})
    v->assign(n, Complex{});
  run.collocation_compression.wanted = far_field;
  run.collocation_compression.leaf_size = leaf_size;
  evaluate_collocation_nodes(run, threads);
  return {run.node_potential, run.node_er1, run.node_ez1, run.node_en1, run.node_et1, run.node_er2,
          run.node_ez2,       run.node_en2, run.node_et2, run.max_stress_node, run.max_stress_phase};
}

double magnitude(Complex a) { return std::hypot(a.re, a.im); }
// Distance in the complex plane, so two values of equal magnitude but different phase still count
// as different.
double apart(Complex a, Complex b) { return std::hypot(a.re - b.re, a.im - b.im); }

struct Case {
  std::string name;
  std::string problem;
  // Both flags are compared for equality with what the geometry yields, so a case that leaves them
  // false must have no such point at all.
  bool corners = false, triple_points = false;
  bool complex_charges = false;  // certainly complex (others may be too)
};

// Later tests pick cases[3] and cases[4] by position, so inserting or reordering entries changes
// what they cover. Append new cases at the end.
const Case cases[] = {
    {"sphere above the plane", small_problems::sphere_above_plane(1500)},
    {"planar pair of conductors",
     "0 0 0 0.0\n2\n1 1\n1 1 100.0\n4 700 -0.5 1.0 0.05 0.05 0.0 360.0\n1 1 -100.0\n"
     "4 700 0.5 1.0 0.05 0.05 0.0 360.0\n"},
    {"planar square conductor beside a cylinder",
     "0 0 0 0.0\n2\n1 1\n0 4 100.0\n1 150 1.0 0.5 1.5\n2 150 1.5 1.0 2.0\n1 150 2.0 1.5 0.5\n"
     "2 150 0.5 2.0 1.0\n0 1 0.0\n4 600 3.0 1.5 0.3 0.3 0.0 360.0\n",
     true},
    {"post insulator in an external field",
     "0 1 0 1000.0\n2\n1 2\n0 4 100.0\n1 100 0.3 0.0 0.1\n1 80 0.3 0.1 0.18\n"
     "4 120 0.18 0.32 0.02 0.02 -90.0 90.0\n1 200 0.34 0.18 0.0\n0 1 1.0 4.0\n2 300 0.1 0.0 0.3\n",
     false, true},
    {"two electrodes of two phases",
     "1 1 0 0.0\n2\n1 1\n0 1 100.0 0.0\n4 600 0.0 2.0 1.0 1.0 -90.0 90.0\n"
     "1 1 50.0 120.0\n4 600 3.0 2.0 0.5 0.5 0.0 360.0\n",
     false, false, true},
};

// Solves each case once, then evaluates the same charges twice, first with the full sum and then
// with the far field. Differences therefore come from the evaluation and not from the solve.
TEST(CollocationFarField, agrees_with_the_sum_over_every_element) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the WorkingDir built from its path, so it is destroyed after it.
    ScratchDir dir;
    WorkingDir in(dir.path());
    RunState run = solved_compressed(c.problem);
    ASSERT_TRUE(run.compressed_solve.used);
    // Has to be read before the first call of evaluated(), which overwrites the flag.
    EXPECT_TRUE(run.collocation_compression.wanted);
    // The kinds of node the case is for.
    const CollocationPoints points = collocation_points(run.model, run.normal_angle);
    // A negative index marks a point that belongs to no corner; the triple points below follow the
    // same convention.
    const bool corners = std::any_of(points.corner_point.begin(), points.corner_point.end(), [](int p) { return p >= 0; });
    const bool triples = std::any_of(points.triple_point.begin(), points.triple_point.end(), [](int p) { return p >= 0; });
    EXPECT_EQ(corners, c.corners);
    EXPECT_EQ(triples, c.triple_points);
    bool complex_charges = false;
    for (int j = 0; j <= run.model.last_node; ++j) complex_charges = complex_charges || run.charge_density[j].im != 0.0;
    // Checked in one direction, because the other cases may have complex charges without failing.
    if (c.complex_charges) {
      EXPECT_TRUE(complex_charges);
    }

    const NodeResults exact = evaluated(run, false, 0);
    EXPECT_FALSE(run.collocation_compression.used);
    const NodeResults far = evaluated(run, true, 0);
    // A reference into run, not a copy: it describes the latest evaluation, so no further call of
    // evaluated() may come between here and the checks on it.
    const CollocationCompression& outcome = run.collocation_compression;
    ASSERT_TRUE(outcome.used);
    // Without these two checks the comparison could pass trivially, with all blocks summed
    // directly and nothing approximated.
    EXPECT_GT(outcome.low_rank_blocks, 0u);
    EXPECT_GT(outcome.compression_ratio, 1.5);

    double stress = 0.0, potential = 0.0;
    for (int j = 0; j <= run.model.last_node; ++j) {
      // The highest peak over both sides of all nodes is the common scale for the field errors. An
      // error relative to each node's own field would grow without bound where that field is close
      // to zero.
      stress = std::max({stress, field_peak(exact.er1[j], exact.ez1[j]), field_peak(exact.er2[j], exact.ez2[j])});
      potential = std::max(potential, magnitude(exact.potential[j]));
    }
    // A zero scale would reduce the tolerance to zero and make the printed ratios meaningless.
    ASSERT_GT(stress, 0.0);
    double field_difference = 0.0, potential_difference = 0.0;
    for (int j = 0; j <= run.model.last_node; ++j) {
      potential_difference = std::max(potential_difference, apart(exact.potential[j], far.potential[j]));
      for (const auto side : {&NodeResults::er1, &NodeResults::ez1, &NodeResults::en1, &NodeResults::et1,
                              &NodeResults::er2, &NodeResults::ez2, &NodeResults::en2, &NodeResults::et2})
        field_difference = std::max(field_difference, apart((exact.*side)[j], (far.*side)[j]));
    }
    // With a highest stress of 500, for example, each component at each node may differ by at most
    // 5e-6.
    EXPECT_LE(field_difference, 1e-8 * stress) << field_difference / stress;
    std::printf("%s: field %.2e, potential %.2e, at the node of the highest stress %.2e, ratio %.1f\n",
                c.name.c_str(), field_difference / stress, potential_difference / potential,
                outcome.checked_difference, outcome.compression_ratio);
    EXPECT_LE(potential_difference, 1e-8 * potential) << potential_difference / potential;
    // Exact equality needs a clear maximum: if two nodes nearly tied, differences within the
    // tolerance could swap them.
    EXPECT_EQ(far.max_stress_node, exact.max_stress_node);
    // Looser than the field tolerance because the stress is flat in phase around its maximum, so a
    // tiny change of field can shift the phase by much more.
    EXPECT_NEAR(far.max_stress_phase, exact.max_stress_phase, 1e-3);
    EXPECT_EQ(outcome.checked_node, far.max_stress_node);
    EXPECT_LE(outcome.checked_difference, 1e-8);
    close_checked(run.report);
  }
}

// The reference here does not come from the collocation sum, so this catches an error that the
// direct and the far-field evaluation share.
TEST(CollocationFarField, the_sphere_keeps_the_stress_of_its_image_series) {
  ScratchDir dir;
  WorkingDir in(dir.path());
  RunState run = solved_compressed(small_problems::sphere_above_plane(1500));
  // Leaves of 64 instead of the default 16 give a different clustering from the comparison test
  // above.
  const NodeResults far = evaluated(run, true, 0, 64);
  ASSERT_TRUE(run.collocation_compression.used);
  // The lowest point of the sphere is node 0.
  const double reference = small_problems::sphere_above_plane_lowest_stress();
  // This tolerance also has to cover the error of the discretised boundary, hence 1e-4 rather than
  // 1e-8.
  EXPECT_NEAR(field_peak(far.er1[0], far.ez1[0]), reference, 1e-4 * reference);
  close_checked(run.report);
}

// One solve is evaluated with 1 and with 5 threads and compared without a tolerance.
// Floating-point addition is not associative, so a sum whose order depended on the threads would
// show up here.
TEST(CollocationFarField, gives_the_same_bits_on_every_thread_count) {
  for (const Case& c : {cases[3], cases[4]}) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WorkingDir in(dir.path());
    RunState run = solved_compressed(c.problem);
    const NodeResults one = evaluated(run, true, 1);
    const NodeResults many = evaluated(run, true, 5);
    for (int j = 0; j <= run.model.last_node; ++j)
      for (const auto side : {&NodeResults::potential, &NodeResults::er1, &NodeResults::ez1, &NodeResults::er2,
                              &NodeResults::ez2}) {
        EXPECT_EQ((one.*side)[j].re, (many.*side)[j].re) << j;
        EXPECT_EQ((one.*side)[j].im, (many.*side)[j].im) << j;
      }
    EXPECT_EQ(one.max_stress_node, many.max_stress_node);
    close_checked(run.report);
  }
}

// Distance of a point from an element, from points along it at 1/64 of its
// parameter range: at most 1/128 of its length above the true distance
// (steps of equal parameter on the arcs here differ in length by far less
// than that).
double sampled_distance(const ProblemModel& model, int element, double r, double z) {
  const ParameterRange range = element_range(model, element);
  double nearest = INFINITY;
  // Runs to 64 inclusive, so both ends of the element are among the 65 points.
  for (int k = 0; k <= 64; ++k) {
    const ElementPoint p = element_point(model, element, range.t0 + (range.t1 - range.t0) * k / 64.0);
    nearest = std::min(nearest, std::hypot(p.r - r, p.z - z));
  }
  return nearest;
}

// Builds the partition without solving, works out independently which point and element pairs need
// special integration, and checks that no admissible block contains one.
TEST(CollocationFarField, far_blocks_hold_no_element_the_direct_sum_treats_apart) {
  // Long elements beside short ones, arcs of a third of a turn, corners
  // (points just off them) and triple points, with small clusters so that
  // far blocks come close to the boundary.
  const std::string problems[] = {
      "0 0 0 0.0\n2\n1 1\n0 4 100.0\n1 3 1.0 0.5 1.5\n2 100 1.5 1.0 2.0\n1 100 2.0 1.5 0.5\n"
      "2 100 0.5 2.0 1.0\n0 1 0.0\n4 3 2.2 1.5 0.3 0.3 0.0 360.0\n",
      cases[3].problem,
  };
  for (const std::string& problem : problems) {
    ScratchDir dir;
    WorkingDir in(dir.path());
    RunState run = stage_setup::prepare_run(problem);
    read_iteration_inputs(run);
    compute_boundary_geometry(run);
    prepare_kernel_geometry(run.model);
    const ProblemModel& model = run.model;
    const CollocationPoints points = collocation_points(model, run.normal_angle);
    CollocationCompression settings;
    settings.leaf_size = 8;
    const FarFieldPartition partition = far_field_partition(model, points, settings);
    const std::vector<RowElement> elements = row_elements(model);
    // The columns of the partition are nodes, while the integrals run over elements, each
    // contributing to both its end nodes. With elements 3-4 and 4-5, node 4 lists both, so a far
    // block holding column 4 must be far from both.
    std::vector<std::vector<int>> beside(std::size_t(model.last_node + 1));
    for (std::size_t k = 0; k < elements.size(); ++k) {
      beside[std::size_t(elements[k].s)].push_back(int(k));
      beside[std::size_t(elements[k].e)].push_back(int(k));
    }
    // The elements a free point integrates on sub-intervals.
    std::vector<std::vector<int>> finer(points.points.size());
    LocateTable table = make_locate_table();
    for (std::size_t i = 0; i < points.points.size(); ++i) {
      const CollocationPoint& p = points.points[i];
      // Points at a node are covered by the comparisons with the element's end nodes further down.
      if (p.node >= 0) continue;
      // The search takes the listed position and the mode below takes r and z; the two must not be
      // interchanged. The table is overwritten on each call, and last_listed is -1 when nothing is
      // near, which skips the loop.
      const NearElements near = find_near_elements(model, p.listed_r, p.listed_z, table);
      for (int k = 0; k <= near.last_listed; ++k) {
        const int mode = free_point_integration_mode(model, p.r, p.z, table.start_node[k], table.end_node[k], near, table);
        if (mode == integration_mode_fine || mode == integration_mode_medium) finer[i].push_back(table.start_node[k]);
      }
    }
    // Counts visits per point and node, stored row by row: with last_node 9, point 2 and node 3
    // share entry 2 * 10 + 3 = 23.
    std::vector<int> covered(points.points.size() * std::size_t(model.last_node + 1), 0);
    int far_blocks = 0, checked = 0;
    for (const BlockPair& b : partition.blocks) {
      const Cluster& rc = partition.rows.clusters[std::size_t(b.row_cluster)];
      const Cluster& cc = partition.columns.clusters[std::size_t(b.column_cluster)];
      far_blocks += b.admissible ? 1 : 0;
      for (int x = rc.begin; x < rc.end; ++x)
        for (int y = cc.begin; y < cc.end; ++y) {
          // Clusters are half-open ranges of positions in a permuted order, so positions must be
          // mapped back before they index points or nodes.
          const int i = partition.rows.order[std::size_t(x)], j = partition.columns.order[std::size_t(y)];
          // Counted before near blocks are skipped, since the coverage check concerns both kinds
          // of block.
          ++covered[std::size_t(i) * std::size_t(model.last_node + 1) + std::size_t(j)];
          if (!b.admissible) continue;
          const CollocationPoint& p = points.points[std::size_t(i)];
          for (const int k : beside[std::size_t(j)]) {
            const RowElement& e = elements[std::size_t(k)];
            const double length = element_length(e.s, model);
            // An element that ends at the point's own node has a singular kernel there and cannot
            // go into a far block. For a free point, whose node is negative, this holds trivially.
            EXPECT_NE(p.node, e.s);
            EXPECT_NE(p.node, e.e);
            // The extra 1/128 makes up for sampling, which can overstate the distance. For a
            // length of 0.4 the sampled distance must exceed 0.203125; less the possible 0.003125,
            // the true distance is still above 0.2, half the length.
            EXPECT_GT(sampled_distance(model, e.s, p.r, p.z), (0.5 + 1.0 / 128.0) * length) << i << " " << e.s;
            EXPECT_EQ(std::count(finer[std::size_t(i)].begin(), finer[std::size_t(i)].end(), e.s), 0) << i;
            ++checked;
          }
        }
    }
    // Guards against an empty pass: with few or no far blocks, the checks inside the loop would
    // hardly run.
    EXPECT_GT(far_blocks, 10);
    EXPECT_GT(checked, 1000);
    // A count of 0 would drop a node's contribution at a point, and 2 would add it twice.
    EXPECT_TRUE(std::all_of(covered.begin(), covered.end(), [](int c) { return c == 1; }));
    close_checked(run.report);
  }
}

}  // namespace
