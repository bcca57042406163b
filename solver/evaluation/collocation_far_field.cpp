#include "solver/evaluation/collocation_far_field.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <utility>

#include "solver/base/progress.h"
#include "solver/base/worker_threads.h"
#include "solver/evaluation/field_at_point.h"
#include "solver/evaluation/find_near_elements.h"
#include "solver/numerics/cluster_tree.h"
#include "solver/numerics/coefficient_kernels.h"
#include "solver/numerics/compressed_matrix.h"
#include "solver/problem/element_geometry.h"

namespace {

// A block is far only when its elements lie farther from its points than
// this many times the longest of them: twice the distance within which a
// point just off the boundary integrates an element on sub-intervals (half
// the element), and far beyond an end node (the graded rule).
constexpr double near_element_lengths = 1.0;
// Blocks worked at once; their products are then added in block order
// (this bounds the memory of the products in waiting).
constexpr std::size_t blocks_per_round = 4096;
// The one-interval mode of an element at a point.
constexpr int one_interval_mode = 0;

enum Operator { potential_operator = 0, r_field_operator = 1, z_field_operator = 2 };
constexpr int operator_count = 3;

// Kept from call to call: the row requests of a cross approximation ask for
// the same columns again and again, so their elements are gathered (and
// sorted) once.
struct Scratch {
  std::vector<int> column_map;  // per node: its column in the block, -1
  std::vector<int> columns;     // the columns element_index and column_map were made for
  std::vector<int> element_index;
  std::vector<RowElement> elements;
  std::vector<ElementCoefficients> coefficients;
  std::vector<double> entries;  // a near block's row of the three operators
};

// The elements of the model and those beside each node.
struct NodeElements {
  std::vector<RowElement> all_elements;  // in element order
  std::vector<int> element_starting;     // per node: the element starting there, -1
  std::vector<int> element_ending;       // per node: the element ending there, -1
};

NodeElements node_elements(const ProblemModel& model) {
  const std::size_t nodes = std::size_t(model.last_node + 1);
  NodeElements n;
  n.all_elements = row_elements(model);
  n.element_starting.assign(nodes, -1);
  n.element_ending.assign(nodes, -1);
  for (std::size_t k = 0; k < n.all_elements.size(); ++k) {
    n.element_starting[std::size_t(n.all_elements[k].s)] = int(k);
    n.element_ending[std::size_t(n.all_elements[k].e)] = int(k);
  }
  return n;
}

// The entries of the three operators: entry (point i, node j) is what the
// elements beside node j give at point i per unit charge density at j,
// each element in the mode the direct evaluation gives it there.
struct EntrySource : NodeElements {
  const ProblemModel* model = nullptr;
  const ConstantTables* tables = nullptr;
  const CollocationPoints* points = nullptr;
  // Per point: (element, mode) of the elements a free point integrates on
  // sub-intervals, by element.
  std::vector<std::vector<std::pair<int, int>>> finer_modes;
  std::vector<Scratch> scratch;  // per thread

  // The elements beside the columns, in element order, and the columns' map.
  Scratch& gather(std::span<const int> columns) const {
    Scratch& s = const_cast<Scratch&>(scratch[std::size_t(worker_index())]);
    if (std::equal(columns.begin(), columns.end(), s.columns.begin(), s.columns.end())) return s;
    for (const int c : s.columns) s.column_map[std::size_t(c)] = -1;
    s.columns.assign(columns.begin(), columns.end());
    s.element_index.clear();
    for (const int c : columns)
      for (const int k : {element_starting[std::size_t(c)], element_ending[std::size_t(c)]})
        if (k >= 0) s.element_index.push_back(k);
    std::sort(s.element_index.begin(), s.element_index.end());
    s.element_index.erase(std::unique(s.element_index.begin(), s.element_index.end()), s.element_index.end());
    s.elements.resize(s.element_index.size());
    s.coefficients.resize(s.element_index.size());
    for (std::size_t j = 0; j < columns.size(); ++j) s.column_map[std::size_t(columns[j])] = int(j);
    return s;
  }

  // The elements' coefficients at point `row`, each in its mode there.
  void row_coefficients(Scratch& s, int row, KernelSet set) const {
    for (std::size_t k = 0; k < s.element_index.size(); ++k) {
      s.elements[k] = all_elements[std::size_t(s.element_index[k])];
      s.elements[k].mode = one_interval_mode;
    }
    for (const auto& [element, mode] : finer_modes[std::size_t(row)]) {
      const auto at = std::lower_bound(s.element_index.begin(), s.element_index.end(), element);
      if (at != s.element_index.end() && *at == element) s.elements[std::size_t(at - s.element_index.begin())].mode = mode;
    }
    const CollocationPoint& p = points->points[std::size_t(row)];
    element_row(*model, p.r, p.z, s.elements, *tables, set, s.coefficients);
  }

  // The potential operator's entries (rows: points).
  void potential_entries(std::span<const int> rows, std::span<const int> columns, std::span<double> out) const {
    Scratch& s = gather(columns);
    const std::size_t n = columns.size();
    std::fill(out.begin(), out.begin() + std::ptrdiff_t(rows.size() * n), 0.0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      row_coefficients(s, rows[i], KernelSet::potential);
      double* row = out.data() + i * n;
      for (std::size_t k = 0; k < s.elements.size(); ++k) {
        const PotentialCoefficients& c = s.coefficients[k].potential;
        const int js = s.column_map[std::size_t(s.elements[k].s)], je = s.column_map[std::size_t(s.elements[k].e)];
        if (js >= 0) row[js] += c.c_s;
        if (je >= 0) row[je] += c.c_e;
      }
    }
  }

  // The r and z fields as one operator: row 2 i is the r field at point i,
  // row 2 i + 1 its z field; a point's coefficients are formed once for both
  // where its two rows follow one another.
  void field_entries(std::span<const int> rows, std::span<const int> columns, std::span<double> out) const {
    Scratch& s = gather(columns);
    const std::size_t n = columns.size();
    std::fill(out.begin(), out.begin() + std::ptrdiff_t(rows.size() * n), 0.0);
    int formed = -1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const int point = rows[i] / 2;
      const bool z_component = rows[i] % 2 == 1;
      if (point != formed) row_coefficients(s, point, KernelSet::field);
      formed = point;
      double* row = out.data() + i * n;
      for (std::size_t k = 0; k < s.elements.size(); ++k) {
        const FieldCoefficients& c = s.coefficients[k].field;
        const int js = s.column_map[std::size_t(s.elements[k].s)], je = s.column_map[std::size_t(s.elements[k].e)];
        if (js >= 0) row[js] += z_component ? c.b_s : c.a_s;
        if (je >= 0) row[je] += z_component ? c.b_e : c.a_e;
      }
    }
  }

  // A near block's products with the charges at once, each point's
  // coefficients formed once for all three operators: out holds, per
  // operator and part, rows.size() values.
  void near_products(std::span<const int> rows, std::span<const int> columns, std::span<const double> charge,
                     std::size_t nodes, int parts, double* out) const {
    Scratch& s = gather(columns);
    const std::size_t n = columns.size();
    s.entries.resize(operator_count * n);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      row_coefficients(s, rows[i], KernelSet::both);
      std::fill(s.entries.begin(), s.entries.end(), 0.0);
      double* potential = s.entries.data();
      double* er = potential + n;
      double* ez = er + n;
      for (std::size_t k = 0; k < s.elements.size(); ++k) {
        const ElementCoefficients& c = s.coefficients[k];
        const int js = s.column_map[std::size_t(s.elements[k].s)], je = s.column_map[std::size_t(s.elements[k].e)];
        if (js >= 0) {
          potential[js] += c.potential.c_s;
          er[js] += c.field.a_s;
          ez[js] += c.field.b_s;
        }
        if (je >= 0) {
          potential[je] += c.potential.c_e;
          er[je] += c.field.a_e;
          ez[je] += c.field.b_e;
        }
      }
      for (int op = 0; op < operator_count; ++op)
        for (int part = 0; part < parts; ++part) {
          const double* x = charge.data() + std::size_t(part) * nodes;
          const double* a = s.entries.data() + std::size_t(op) * n;
          double sum = 0.0;
          for (std::size_t j = 0; j < n; ++j) sum += a[j] * x[j];
          out[std::size_t(op * parts + part) * rows.size() + i] = sum;
        }
    }
  }
};


// Per node, the box that holds the elements beside it (r_low, z_low,
// r_high, z_high): their end nodes, and an arc widened by half its length
// (no point of a curve is farther than that from both its ends).
void node_boxes(const ProblemModel& model, const NodeElements& source, std::vector<double>& extent,
                std::vector<double>& longest) {
  const std::size_t n = std::size_t(model.last_node + 1);
  extent.assign(4 * n, 0.0);
  longest.assign(n, 0.0);
  for (std::size_t j = 0; j < n; ++j) {
    double lo[2] = {model.node_r[j], model.node_z[j]}, hi[2] = {model.node_r[j], model.node_z[j]};
    for (const int k : {source.element_starting[j], source.element_ending[j]}) {
      if (k < 0) continue;
      const RowElement& e = source.all_elements[std::size_t(k)];
      const double length = element_length(e.s, model);
      const double margin = model.element_type[e.s] == ElementKind::arc ? 0.5 * length : 0.0;
      for (const int q : {e.s, e.e}) {
        lo[0] = std::min(lo[0], model.node_r[q] - margin);
        lo[1] = std::min(lo[1], model.node_z[q] - margin);
        hi[0] = std::max(hi[0], model.node_r[q] + margin);
        hi[1] = std::max(hi[1], model.node_z[q] + margin);
      }
      longest[j] = std::max(longest[j], length);
    }
    extent[4 * j] = lo[0];
    extent[4 * j + 1] = lo[1];
    extent[4 * j + 2] = hi[0];
    extent[4 * j + 3] = hi[1];
  }
}

// What one block leaves for the sums: its products and its share of the
// outcome.
struct BlockOutcome {
  std::size_t stored_values = 0;
  int low_rank = 0;  // of the block's two operators (potential; r and z field)
  int largest_rank = 0;
};

}  // namespace

FarFieldPartition far_field_partition(const ProblemModel& model, const CollocationPoints& points,
                                      const CollocationCompression& compression) {
  const std::size_t nodes = std::size_t(model.last_node + 1);
  const std::size_t point_count = points.points.size();
  // The trees: the points as they are, the nodes with the boxes of their elements.
  std::vector<double> row_point(2 * point_count), row_extent(4 * point_count);
  for (std::size_t i = 0; i < point_count; ++i) {
    const CollocationPoint& p = points.points[i];
    row_point[2 * i] = p.r;
    row_point[2 * i + 1] = p.z;
    row_extent[4 * i] = row_extent[4 * i + 2] = p.r;
    row_extent[4 * i + 1] = row_extent[4 * i + 3] = p.z;
  }
  std::vector<double> column_point(2 * nodes), column_extent, longest;
  for (std::size_t j = 0; j < nodes; ++j) {
    column_point[2 * j] = model.node_r[j];
    column_point[2 * j + 1] = model.node_z[j];
  }
  node_boxes(model, node_elements(model), column_extent, longest);
  FarFieldPartition partitioned;
  partitioned.rows = build_cluster_tree(row_point, row_extent, compression.leaf_size);
  partitioned.columns = build_cluster_tree(column_point, column_extent, compression.leaf_size);
  const ClusterTree& columns = partitioned.columns;
  std::vector<double> cluster_longest(columns.clusters.size(), 0.0);
  for (std::size_t c = 0; c < columns.clusters.size(); ++c)
    for (int k = columns.clusters[c].begin; k < columns.clusters[c].end; ++k)
      cluster_longest[c] = std::max(cluster_longest[c], longest[std::size_t(columns.order[std::size_t(k)])]);
  // Far blocks are well separated and beyond the reach of the elements' own modes (above).
  for (double& gap : cluster_longest) gap *= near_element_lengths;
  partitioned.blocks = partition_blocks(partitioned.rows, columns, compression.eta, cluster_longest);
  return partitioned;
}

std::vector<NodeSum> far_field_sums(const ProblemModel& model, const CollocationPoints& points,
                                    std::span<const Complex> charge_density, const ConstantTables& tables,
                                    CollocationCompression& compression, int threads) {
  const int nodes = model.last_node + 1;
  const std::size_t point_count = points.points.size();
  assert(charge_density.size() >= std::size_t(nodes));
  EntrySource source;
  static_cast<NodeElements&>(source) = node_elements(model);
  source.model = &model;
  source.tables = &tables;
  source.points = &points;
  // The modes of the elements near each free point, as free_point_field
  // chooses them.
  source.finer_modes.resize(point_count);
  LocateTable table = make_locate_table();
  for (std::size_t i = 0; i < point_count; ++i) {
    const CollocationPoint& p = points.points[i];
    if (p.node >= 0) continue;
    const NearElements near = find_near_elements(model, p.listed_r, p.listed_z, table);
    for (int k = 0; k <= near.last_listed; ++k) {
      const int s = table.start_node[std::size_t(k)], e = table.end_node[std::size_t(k)];
      const int mode = free_point_integration_mode(model, p.r, p.z, s, e, near, table);
      if (mode == integration_mode_fine || mode == integration_mode_medium)
        source.finer_modes[i].push_back({source.element_starting[std::size_t(s)], mode});
    }
    std::sort(source.finer_modes[i].begin(), source.finer_modes[i].end());
  }
  source.scratch.resize(std::size_t(std::max(worker_threads(threads), worker_threads(0))));
  for (Scratch& s : source.scratch) s.column_map.assign(std::size_t(nodes), -1);

  const FarFieldPartition partitioned = far_field_partition(model, points, compression);
  const ClusterTree& row_tree = partitioned.rows;
  const ClusterTree& column_tree = partitioned.columns;
  const std::vector<BlockPair>& pairs = partitioned.blocks;

  // The charges in the column tree's order, as real and imaginary parts.
  bool complex_charges = false;
  for (int j = 0; j < nodes; ++j) complex_charges = complex_charges || charge_density[std::size_t(j)].im != 0.0;
  const int parts = complex_charges ? 2 : 1;
  std::vector<double> charge(std::size_t(parts) * std::size_t(nodes));
  for (int k = 0; k < nodes; ++k) {
    const Complex q = charge_density[std::size_t(column_tree.order[std::size_t(k)])];
    charge[std::size_t(k)] = q.re;
    if (complex_charges) charge[std::size_t(nodes) + std::size_t(k)] = q.im;
  }

  // Sums per operator and part, in the row tree's order.
  const std::size_t lanes = std::size_t(operator_count * parts);
  std::vector<double> sums(lanes * point_count, 0.0);
  std::vector<BlockOutcome> outcome(pairs.size());
  Progress progress;
  start_progress(progress, "Evaluating the collocation nodes", long(pairs.size()));
  for (std::size_t round = 0; round < pairs.size(); round += blocks_per_round) {
    const std::size_t last = std::min(pairs.size(), round + blocks_per_round);
    std::vector<std::size_t> offset(last - round + 1, 0);
    for (std::size_t k = round; k < last; ++k) {
      const Cluster& rc = row_tree.clusters[std::size_t(pairs[k].row_cluster)];
      offset[k - round + 1] = offset[k - round] + lanes * std::size_t(rc.end - rc.begin);
    }
    std::vector<double> products(offset.back(), 0.0);
    // The round's blocks by point cluster: the far blocks of one cluster are
    // approximated in step, their column requests batched.
    const std::vector<std::vector<std::size_t>> groups =
        group_by_row_cluster(pairs, round, last, row_tree.clusters.size());
    const long count = long(groups.size());
#pragma omp parallel for schedule(dynamic, 1) num_threads(worker_threads(threads))
    for (long g = 0; g < count; ++g) {
      const std::vector<std::size_t>& group = groups[std::size_t(g)];
      const Cluster& rc = row_tree.clusters[std::size_t(pairs[group.front()].row_cluster)];
      const std::span<const int> rows{row_tree.order.data() + rc.begin, std::size_t(rc.end - rc.begin)};
      const auto columns_of = [&](std::size_t k) {
        const Cluster& cc = column_tree.clusters[std::size_t(pairs[k].column_cluster)];
        return std::span<const int>{column_tree.order.data() + cc.begin, std::size_t(cc.end - cc.begin)};
      };
      std::vector<std::size_t> far;
      std::vector<std::span<const int>> far_columns;
      for (const std::size_t k : group) {
        const std::span<const int> columns = columns_of(k);
        if (pairs[k].admissible) {
          far.push_back(k);
          far_columns.push_back(columns);
          continue;
        }
        // Near: summed as the direct evaluation sums it, never stored.
        const Cluster& cc = column_tree.clusters[std::size_t(pairs[k].column_cluster)];
        source.near_products(rows, columns, std::span<const double>(charge).subspan(std::size_t(cc.begin)),
                             std::size_t(nodes), parts, products.data() + offset[k - round]);
        outcome[k].stored_values = std::size_t(operator_count) * rows.size() * columns.size();
        advance_progress(progress);
      }
      if (far.empty()) continue;
      // Far: the potential, and the r and z fields as one operator of two
      // rows a point (one kernel evaluation gives both).
      const std::size_t m = rows.size();
      std::vector<int> field_rows(2 * m);
      for (std::size_t i = 0; i < m; ++i) {
        field_rows[2 * i] = 2 * rows[i];
        field_rows[2 * i + 1] = 2 * rows[i] + 1;
      }
      const BlockEntries potential_entries = [&source](std::span<const int> r, std::span<const int> c,
                                                       std::span<double> values) {
        source.potential_entries(r, c, values);
      };
      const BlockEntries field_entries = [&source](std::span<const int> r, std::span<const int> c,
                                                   std::span<double> values) { source.field_entries(r, c, values); };
      const std::vector<CompressedBlock> potential_blocks =
          compress_blocks(rows, far_columns, potential_entries, compression.accuracy);
      const std::vector<CompressedBlock> field_blocks =
          compress_blocks(field_rows, far_columns, field_entries, compression.accuracy);
      std::vector<double> field_product(2 * m);
      for (std::size_t f = 0; f < far.size(); ++f) {
        const std::size_t k = far[f];
        const Cluster& cc = column_tree.clusters[std::size_t(pairs[k].column_cluster)];
        const std::size_t columns = far_columns[f].size();
        double* out = products.data() + offset[k - round];
        BlockOutcome& o = outcome[k];
        for (const bool field : {false, true}) {
          const CompressedBlock& block = field ? field_blocks[f] : potential_blocks[f];
          o.stored_values += block.dense.size() + block.u.size() + block.v.size();
          o.low_rank += block.low_rank ? 1 : 0;
          o.largest_rank = std::max(o.largest_rank, block.rank);
          for (int part = 0; part < parts; ++part) {
            const std::span<const double> x{
                charge.data() + std::size_t(part) * std::size_t(nodes) + std::size_t(cc.begin), columns};
            if (!field) {
              multiply_block(block, m, columns, x, {out + std::size_t(potential_operator * parts + part) * m, m});
              continue;
            }
            multiply_block(block, 2 * m, columns, x, field_product);
            double* er = out + std::size_t(r_field_operator * parts + part) * m;
            double* ez = out + std::size_t(z_field_operator * parts + part) * m;
            for (std::size_t i = 0; i < m; ++i) {
              er[i] = field_product[2 * i];
              ez[i] = field_product[2 * i + 1];
            }
          }
        }
        advance_progress(progress);
      }
    }
    // Added block by block in block order.
    for (std::size_t k = round; k < last; ++k) {
      const Cluster& rc = row_tree.clusters[std::size_t(pairs[k].row_cluster)];
      const std::size_t m = std::size_t(rc.end - rc.begin);
      const double* product = products.data() + offset[k - round];
      for (std::size_t lane = 0; lane < lanes; ++lane)
        for (std::size_t i = 0; i < m; ++i) sums[lane * point_count + std::size_t(rc.begin) + i] += product[lane * m + i];
    }
  }
  finish_progress(progress);

  std::vector<NodeSum> result(point_count);
  const auto value = [&](int op, std::size_t position) {
    const double re = sums[std::size_t(op * parts) * point_count + position];
    const double im = complex_charges ? sums[std::size_t(op * parts + 1) * point_count + position] : 0.0;
    return complex_make(re, im);
  };
  for (std::size_t position = 0; position < point_count; ++position) {
    NodeSum& sum = result[std::size_t(row_tree.order[position])];
    sum.potential = value(potential_operator, position);
    sum.er = value(r_field_operator, position);
    sum.ez = value(z_field_operator, position);
  }

  compression.used = true;
  compression.points = int(point_count);
  compression.nodes = nodes;
  compression.blocks = pairs.size();
  compression.low_rank_blocks = 0;
  compression.stored_values = 0;
  compression.largest_rank = 0;
  for (const BlockOutcome& o : outcome) {
    compression.low_rank_blocks += o.low_rank == 2 ? 1 : 0;
    compression.stored_values += o.stored_values;
    compression.largest_rank = std::max(compression.largest_rank, o.largest_rank);
  }
  compression.compression_ratio = double(operator_count) * double(point_count) * double(nodes) /
                                  double(std::max<std::size_t>(compression.stored_values, 1));
  return result;
}
