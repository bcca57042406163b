/*
 * Writes two text files of the equipotential option, the percentages one to a row and the points
 * of all lines as a padded table of coordinate pairs; each function opens and closes its own file.
 */
#include "solver/plots/write_equipotential_files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "solver/base/text_file.h"

namespace {

// An entry with both coordinates this close to zero (m) is an empty entry.
constexpr double empty_entry = 1e-5;

// Both coordinates must be small, so a point on an axis such as (0, 0.2) is kept.
bool is_empty_entry(PlanePoint p) { return std::fabs(double(p.x)) < empty_entry && std::fabs(double(p.y)) < empty_entry; }

}  // namespace

void write_equipotential_config(std::span<const double> percent) {
  TextFile file = open_for_writing(equipotential_config_file_name);
  std::fprintf(file.get(), "%d\n", static_cast<int>(percent.size()));
  for (const double pct : percent) std::fprintf(file.get(), "%.1f\n", double(pct));
  close_checked(file);
}

void write_equipotential_table(const std::vector<std::vector<PlanePoint>>& points) {
  TextFile file = open_for_writing(equipotential_table_file_name);
  std::size_t rows = 0;
  for (const auto& line : points) rows = std::max(rows, line.size());
  // Carries the padding from row to row: with lines of 3 and 1 points, the second line's point
  // fills all 3 rows.
  std::vector<PlanePoint> last_written(points.size());
  for (std::size_t row = 0; row < rows; ++row) {
    for (std::size_t i = 0; i < points.size(); ++i) {
      if (row < points[i].size() && !is_empty_entry(points[i][row])) last_written[i] = points[i][row];
      std::fprintf(file.get(), "%f  %f  ", double(last_written[i].x), double(last_written[i].y));
    }
    std::fputs("\n", file.get());
  }
  close_checked(file);
}
