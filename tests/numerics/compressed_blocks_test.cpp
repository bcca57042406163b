// Blocks approximated in step (compress_blocks) against each block
// compressed alone (compress_block): the same blocks bit for bit, low rank,
// dense and all-zero ones mixed in one row set, from fewer calls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <span>
#include <vector>

#include "solver/numerics/compressed_matrix.h"

namespace {

// Rows at x = i / 10 on a line, columns at x = j / 10 on a parallel line at
// height 0.05: a smooth kernel far apart, a nearly singular one close by.
// Columns from 1000 on give zero entries.
struct LineKernel {
  int calls = 0;
  void operator()(std::span<const int> rows, std::span<const int> columns, std::span<double> out) {
    ++calls;
    for (std::size_t i = 0; i < rows.size(); ++i)
      for (std::size_t j = 0; j < columns.size(); ++j) {
        const double dx = 0.1 * rows[i] - 0.1 * columns[j];
        out[i * columns.size() + j] = columns[j] >= 1000 ? 0.0 : 1.0 / std::sqrt(dx * dx + 0.0025);
      }
  }
};

std::vector<int> range(int first, int count) {
  std::vector<int> v(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) v[std::size_t(k)] = first + k;
  return v;
}

bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

TEST(CompressBlocks, give_each_block_as_it_is_alone_from_fewer_calls) {
  struct Case {
    const char* name;
    std::vector<std::vector<int>> column_sets;
    int low_rank;  // blocks that come out low rank
  };
  const std::vector<int> rows = range(0, 40);
  const std::vector<Case> cases = {
      {"one far block", {range(200, 30)}, 1},
      {"far blocks at several distances", {range(100, 25), range(300, 40), range(600, 20)}, 3},
      {"a near block (dense) among far ones", {range(10, 30), range(200, 30), range(500, 35)}, 2},
      {"an all-zero block among far ones", {range(1000, 20), range(250, 30)}, 2},
  };
  for (const Case& c : cases) {
    LineKernel alone_kernel, step_kernel;
    const BlockEntries alone_entries = [&](std::span<const int> r, std::span<const int> col, std::span<double> out) {
      alone_kernel(r, col, out);
    };
    const BlockEntries step_entries = [&](std::span<const int> r, std::span<const int> col, std::span<double> out) {
      step_kernel(r, col, out);
    };
    std::vector<std::span<const int>> sets;
    for (const std::vector<int>& s : c.column_sets) sets.emplace_back(s);
    const std::vector<CompressedBlock> in_step = compress_blocks(rows, sets, step_entries, 1e-10);
    ASSERT_EQ(in_step.size(), sets.size()) << c.name;
    int low_rank = 0, with_terms = 0;
    for (std::size_t k = 0; k < sets.size(); ++k) {
      const CompressedBlock alone = compress_block(rows, sets[k], alone_entries, 1e-10, true);
      EXPECT_EQ(in_step[k].low_rank, alone.low_rank) << c.name << ", block " << k;
      EXPECT_EQ(in_step[k].rank, alone.rank) << c.name << ", block " << k;
      EXPECT_TRUE(same_bits(in_step[k].u, alone.u)) << c.name << ", block " << k;
      EXPECT_TRUE(same_bits(in_step[k].v, alone.v)) << c.name << ", block " << k;
      EXPECT_TRUE(same_bits(in_step[k].dense, alone.dense)) << c.name << ", block " << k;
      low_rank += alone.low_rank ? 1 : 0;
      with_terms += alone.low_rank && alone.rank > 0 ? 1 : 0;
    }
    EXPECT_EQ(low_rank, c.low_rank) << c.name;
    // Two blocks that ask for columns share the calls.
    if (with_terms > 1) {
      EXPECT_LT(step_kernel.calls, alone_kernel.calls) << c.name;
    }
  }
}

}  // namespace
