// The segment kinds of the problem file: for each, the values that fix its
// line or ellipse and the two parameters that bound it, with the names the
// reader's messages, the echo and the Python problem builder use. A new
// kind is a row here and its discretization (docs/architecture.md, "Adding
// a segment kind").
#pragma once

#include <array>

// The segment kinds, as the problem file numbers them.
inline constexpr int kind_parallel_to_r = 1;       // parameter r, fixed z
inline constexpr int kind_perpendicular_to_r = 2;  // parameter z, fixed r
inline constexpr int kind_angled_line = 3;         // parameter z, start r and angle alpha
inline constexpr int kind_elliptic_arc = 4;        // parameter: ellipse angle
inline constexpr int kind_two_points = 5;          // end points; becomes kind 1, 2 or 3

// Most fixed values of any kind (the ellipse's centre and semi-axes).
inline constexpr int most_fixed_values = 4;

// One value that fixes a segment's line or ellipse.
struct FixedValue {
  const char* label = "";  // in the reader's messages: "z of the line"
  const char* echo = "";   // the echo's line before " <segment> = <value>"
  bool positive = false;   // must be greater than 0 (a semi-axis)
};

struct SegmentKindRow {
  int kind = 0;                 // as in the problem file
  const char* echo_name = "";   // "Straight_Line_parallel_to_r_axis", as the echo names it
  int fixed_count = 0;          // fixed values in the file, in the order of `fixed`
  std::array<FixedValue, most_fixed_values> fixed{};
  const char* start_label = "";  // the two values after them, in the reader's messages
  const char* end_label = "";
};

// Every kind, in the order of their numbers (1 to 5, consecutive).
inline constexpr SegmentKindRow segment_kind_table[] = {
    {kind_parallel_to_r, "Straight_Line_parallel_to_r_axis", 1,
     {{{"z of the line", "## Starting value of z for segment", false}}}, "starting parameter", "ending parameter"},
    {kind_perpendicular_to_r, "Straight_Line_perpendicular_to_r_axis", 1,
     {{{"r of the line", "## Starting value of r for segment", false}}}, "starting parameter", "ending parameter"},
    {kind_angled_line, "Angled_Straight_Line", 2,
     {{{"r at the starting z", "## Starting value of r for segment", false},
       {"line angle alpha in degrees", "## Angle alpha in degrees for segment", false}}},
     "starting parameter", "ending parameter"},
    {kind_elliptic_arc, "Elliptic_Arc_Segment", 4,
     {{{"r of the ellipse centre", "## r-center for elliptical segment", false},
       {"z of the ellipse centre", "## z-center for elliptical segment", false},
       {"semi-axis along r (A)", "## Semi-major radius for elliptical segment", true},
       {"semi-axis along z (B)", "## Semi-minor radius for elliptical segment", true}}},
     "starting angle in degrees", "ending angle in degrees"},
    {kind_two_points, "Straight_Line_Segment", 2,
     {{{"r of the first end point", "## r1 for straight line segment", false},
       {"z of the first end point", "## x1 for straight line segment", false}}},
     "r of the second end point", "z of the second end point"},
};

// Returns the row of a kind number, or null for a number that is no kind.
const SegmentKindRow* segment_kind_row(int kind);

// Returns the first and the last kind number (1 and 5).
int first_segment_kind();
int last_segment_kind();
