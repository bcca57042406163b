#include "tools/fieldmap/write_field_map.h"

#include <cassert>
#include <cstdio>

#include "solver/base/text_file.h"

void write_field_map(const std::string& path, const MapGrid& grid, std::span<const FieldMapPoint> points) {
  // The head line tells a reader how to fold the rows into the grid.
  assert(grid.nr >= 0 && grid.nz >= 0 && points.size() == std::size_t(grid.nr) * std::size_t(grid.nz));
  TextFile out = open_for_writing(path);
  std::fprintf(out.get(), "%d\t%d\n", grid.nr, grid.nz);
  for (const FieldMapPoint& p : points)
    std::fprintf(out.get(), "%.9g\t%.9g\t%.9g\t%.9g\n", double(p.r), double(p.z), double(p.potential),
                 double(p.field));
  close_checked(out);
}
