/*
 * Turns the command line into a FieldMapRequest and checks a window against the geometry. The
 * parser walks the arguments once; an option takes its values through a helper that moves the
 * index past them, and the converters accept a text only as a whole. Every refusal goes through
 * bad_argument, which throws a RunError. The parser does not compare the window's edges, so
 * check_map_window has to be called separately once the geometry is known.
 */
#include "tools/fieldmap/field_map_arguments.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "solver/base/run_error.h"

namespace {

// Points per side beyond which a map is a mistyped argument rather than a picture.
constexpr long max_side_points = 10000;
// Points of one map beyond which the table (some 40 bytes a point) grows
// past what a picture needs and memory comfortably holds.
constexpr long max_map_points = 4000000;
// Threads beyond which a count is a mistyped argument.
constexpr long max_threads = 1024;

constexpr const char* usage_text =
    "Usage: ferrin_fieldmap [DIR] [--window RMIN RMAX ZMIN ZMAX] [--grid NR NZ] [--threads N]\n"
    "\n"
    "Potential and field magnitude on a grid of points, evaluated from the stored\n"
    "results of a solved problem with the solver's own field evaluation.\n"
    "\n"
    "  DIR        the directory of the solved problem (default: the current one)\n"
    "  --window   the rectangle to map, m (planar: x and y); default: the extent of\n"
    "             the contours with a margin, z from the ground plane z = 0 and, for\n"
    "             an axisymmetric problem, r from the axis\n"
    "  --grid     points along r and along z, both edges included (at least 2 each);\n"
    "             default: 121 along the longer side, or more (up to 401) for\n"
    "             three points per element where the stress is highest; equal spacing\n"
    "  --threads  evaluation threads (default: every core); the map does not depend\n"
    "             on the number\n"
    "\n"
    "Files: reads DIR/norvex.in, DIR/norvex.q and DIR/norvex.rsl (solve first with\n"
    "\"ferrinl -1\"); writes DIR/norvex.map and nothing else. The solver's stages\n"
    "that read the stored results run on a private copy of these three files in\n"
    "a temporary directory, removed afterwards, so the listing norvex.out, the\n"
    "contour table and every other result in DIR stay as they are.\n"
    "\n"
    "norvex.map: a first line \"NR<tab>NZ\", then one line per point\n"
    "\"r<tab>z<tab>potential<tab>|E|\" (m, V, V/m), r running fastest, z from ZMIN\n"
    "to ZMAX. For a d.c. problem the potential has its sign; for an a.c. problem\n"
    "potential and field are peak values (the potential's magnitude, the largest\n"
    "field of one period). On a dielectric interface |E| is the higher side's.\n";

// Marked noreturn because the callers rely on it: the code after a failed check runs only with
// good values.
[[noreturn]] void bad_argument(const std::string& what) {
  throw RunError("ferrin_fieldmap: " + what + " (see ferrin_fieldmap --help)\n");
}

double number_argument(const std::string& option, const std::string& text) {
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // An empty text needs its own test, as strtod then stops at its start, which is also its end.
  // The isfinite test refuses "inf" and "nan", which strtod reads without complaint.
  if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(v))
    bad_argument(option + " expects numbers, not \"" + text + "\"");
  return v;
}

// Both limits are inclusive. The callers cast the result to int, which is safe only while hi fits
// in one.
long count_argument(const std::string& option, const std::string& text, long lo, long hi) {
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE)
    bad_argument(option + " expects whole numbers, not \"" + text + "\"");
  if (v < lo || v > hi)
    bad_argument(option + " " + text + " is out of range (" + std::to_string(lo) + " to " + std::to_string(hi) + ")");
  return v;
}

}  // namespace

const char* field_map_usage() { return usage_text; }

FieldMapRequest parse_field_map_arguments(std::span<const std::string> arguments) {
  FieldMapRequest request;
  bool have_dir = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    // Returns the next count arguments and leaves i on the last of them, so the loop's increment
    // goes on to the next option. They are taken whatever they look like: the "-1" in "--window -1
    // 1 0 2" is a value, not an unknown option.
    const auto values = [&](std::size_t count) {
      // With "--window 0 1 2" alone, i is 0 and there are 4 arguments; 0 + 4 reaches the end, so
      // the request is refused before subspan could run past it.
      if (i + count >= arguments.size())
        bad_argument(a + " needs " + std::to_string(count) + " value" + (count > 1 ? "s" : ""));
      const auto first = arguments.subspan(i + 1, count);
      i += count;
      return first;
    };
    if (a == "-h" || a == "--help") {
      // Parsing goes on after the help option, so a bad argument behind it still throws.
      request.help = true;
    } else if (a == "--window") {
      const auto v = values(4);
      request.window = MapWindow{number_argument(a, v[0]), number_argument(a, v[1]), number_argument(a, v[2]),
                                 number_argument(a, v[3])};
    } else if (a == "--grid") {
      const auto v = values(2);
      request.nr = static_cast<int>(count_argument(a, v[0], 2, max_side_points));
      request.nz = static_cast<int>(count_argument(a, v[1], 2, max_side_points));
      // Each side may pass its own limit and the product still be too large: 2000 by 2000 is just
      // accepted, 2001 by 2000 is not.
      if (long(request.nr) * long(request.nz) > max_map_points)
        bad_argument("--grid " + v[0] + " " + v[1] + " has more than " + std::to_string(max_map_points) + " points");
    } else if (a == "--threads") {
      request.threads = static_cast<int>(count_argument(a, values(1)[0], 1, max_threads));
    } else if (a.size() > 1 && a[0] == '-') {
      // A lone "-" is too short to count as an option and is taken as the directory.
      bad_argument("unknown option " + a);
    } else if (have_dir) {
      // A flag is used because results_dir starts as ".": a typed "." then counts as the one
      // directory too.
      bad_argument("more than one directory given (" + request.results_dir.string() + ", " + a + ")");
    } else {
      request.results_dir = a;
      have_dir = true;
    }
  }
  return request;
}

void check_map_window(const MapWindow& w, Geometry geometry) {
  // Written as negated "less than" tests so that equal edges, and a NaN in any of them, are
  // refused as well.
  if (!(w.r_min < w.r_max) || !(w.z_min < w.z_max))
    bad_argument("--window needs RMIN < RMAX and ZMIN < ZMAX");
  if (w.z_min < 0.0)
    bad_argument("--window reaches below the ground plane (ZMIN < 0): the plane z = 0 is a grounded conductor");
  // A planar window may extend to negative r; here r is a distance from the axis.
  if (geometry == Geometry::axisymmetric && w.r_min < 0.0)
    bad_argument("--window reaches left of the axis (RMIN < 0) of an axisymmetric problem");
}
