#include "solver/plots/write_field_line.h"

#include <cassert>
#include <cmath>
#include <cstdio>

#include "solver/base/physical_constants.h"
#include "solver/problem/geometric_measures.h"
#include "solver/base/text_file.h"

namespace {


bool sharp_bend(double a, double a0) {
  const double turn = std::fabs(double(a) - double(a0));
  return 0.5 * pi < turn && turn < pi;
}

// Direction of the step from point `from` to point `to`.
double step_direction(const FieldLinePoint& to, const FieldLinePoint& from) {
  return direction_angle(to.r, to.z, from.r, from.z);
}

void write_point(std::FILE* out, const FieldLinePoint& p) {
  std::fprintf(out, "%f   %f   %f\n", double(p.r), double(p.z), double(p.e));
}

}  // namespace

void write_field_line(const FieldLine& line) {
  // The two halves are the line's points, half 0 first.
  assert(line.n0 >= 0 && line.n1 >= 0 && std::size_t(line.n0) + std::size_t(line.n1) <= line.points.size());
  const auto& p = line.points;
  const int n0 = line.n0;
  int n1 = line.n1;

  // Half 1 leaves the start point: its first step is measured from there.
  if (n1 > 1) {
    double a0 = step_direction(p[n0], p[0]);
    for (int k = 2; k <= n1; ++k) {
      const int i = n0 + k - 1;
      const double a = step_direction(p[i], p[i - 1]);
      if (sharp_bend(a, a0)) {
        n1 = k - 1;
        break;
      }
      a0 = a;
    }
  }

  TextFile file = open_for_writing(field_line_file_name);
  for (int i = n0 + n1 - 1; i >= n0; --i) write_point(file.get(), p[i]);

  // Half 0 is walked from the start outward, each step measured backwards
  // from the next point; its last point has no next and is never cut.
  double a0 = 0.0;
  for (int k = 1; k <= n0; ++k) {
    const int i = k - 1;
    const double a = k == n0 ? a0 : step_direction(p[i], p[i + 1]);
    if (k > 1 && sharp_bend(a, a0)) break;
    a0 = a;
    write_point(file.get(), p[i]);
  }
  close_checked(file);
}
