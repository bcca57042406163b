#include "solver/problem/parse_problem.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "solver/problem/discretize_segment.h"
#include "solver/problem/segment_kinds.h"
#include "solver/base/run_error.h"
#include "solver/base/memory_stream.h"
#include "solver/base/physical_constants.h"

namespace {

const char* const problem_file_name = "norvex.in";


// Resistivity in force where the file gives none: practically an insulator.
constexpr double default_resistivity = 1e25;
// Most nodes of a problem. The dense system of this many unknowns would need
// terabytes, so a larger count is a typing mistake; the limit also keeps
// every node index and the margins after the last node within int.
constexpr int max_total_nodes = 1000000;
// Coordinates within this fraction of the geometry's size from z = 0 (or
// r = 0) count as on that plane (or axis): arc end points on the axis come
// out about 1e-7 of the radius away from it, of either sign.
constexpr double plane_tolerance = 1e-5;
// Elements shorter than this fraction of the geometry's size are below the
// resolution of the coordinates: their nodes coincide.
constexpr double zero_length_tolerance = 1e-7;
// An angled line within this (radians) of the r axis has no usable slope.
constexpr double flat_line_tolerance = 1e-6;

// Largest magnitude of a potential (V) or of the external field (V/m). The
// results are this times geometric factors (fields of 1/length and more at
// edges, charges, squares inside the magnitudes); with this limit they stay
// within double precision (about 1.8e308) at any size of the problem.
constexpr double largest_source_value = 1e100;

// One value of the file and the line it stands on.
struct Token {
  std::string text;
  int line = 1;
};

// The problem file as a stream of values, with the position of the reader
// and the place in the file's structure that the next value belongs to.
struct ProblemStream {
  std::vector<Token> tokens;
  std::size_t next = 0;
  int last_line = 1;     // line on which the file ends
  std::string context;   // "boundary 2, segment 3: " and the like
  std::vector<double> values;  // every value read, as converted
};

ProblemStream tokenize(const std::string& text) {
  ProblemStream stream;
  int line = 1;
  // Editors on some systems put a UTF-8 byte-order mark before the text.
  std::size_t i = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') ++line;
    if (std::isspace(c)) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j]))) ++j;
    stream.tokens.push_back(Token{text.substr(i, j - i), line});
    stream.last_line = line;
    i = j;
  }
  return stream;
}

[[noreturn]] void reject_at(int line, const std::string& what) {
  throw RunError("\nError in " + std::string(problem_file_name) + ", line " + std::to_string(line) + ": " +
                 what + "\n");
}

// The next value, or a message that the file ends where `expected` was due.
const Token& next_token(ProblemStream& in, const std::string& expected) {
  if (in.next >= in.tokens.size())
    reject_at(in.last_line, in.context + "the file ends where " + expected + " was expected");
  return in.tokens[in.next++];
}

std::string found(const Token& t) {
  const std::size_t shown = 40;
  return "found \"" + (t.text.size() > shown ? t.text.substr(0, shown) + "..." : t.text) + "\"";
}

// "%d": an optional sign and digits, within [low, high].
int read_int(ProblemStream& in, const std::string& what, int low, int high, const std::string& range) {
  const std::string expected = what + " (" + range + ")";
  const Token& t = next_token(in, expected);
  std::size_t k = (t.text[0] == '+' || t.text[0] == '-') ? 1 : 0;
  const bool digits = k < t.text.size() &&
                      std::all_of(t.text.begin() + static_cast<long>(k), t.text.end(),
                                  [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
  if (!digits) reject_at(t.line, in.context + "expected " + expected + ", " + found(t));
  errno = 0;
  const long long v = std::strtoll(t.text.c_str(), nullptr, 10);
  if (errno == ERANGE || v < low || v > high) reject_at(t.line, in.context + "expected " + expected + ", " + found(t));
  in.values.push_back(double(v));
  return static_cast<int>(v);
}

int read_any_int(ProblemStream& in, const std::string& what) {
  return read_int(in, what, INT32_MIN, INT32_MAX, "an integer");
}

// "%f" / "%e": a finite number that a double can hold.
double read_real(ProblemStream& in, const std::string& what) {
  const std::string expected = what + " (a number)";
  const Token& t = next_token(in, expected);
  char* end = nullptr;
  const double v = std::strtod(t.text.c_str(), &end);
  if (end != t.text.c_str() + t.text.size() || !std::isfinite(v))
    reject_at(t.line, in.context + "expected " + expected + ", " + found(t));
  in.values.push_back(v);
  return v;
}

// A potential or field, within the magnitude whose results stay finite.
double read_source_value(ProblemStream& in, const std::string& what, const char* unit) {
  const double v = read_real(in, what);
  if (std::fabs(v) > largest_source_value)
    reject_at(in.tokens[in.next - 1].line,
              in.context + "the " + what + " " + in.tokens[in.next - 1].text + " is beyond the limit of 1e100 " + unit +
                  " in magnitude: its fields and charges would not be finite numbers in double precision");
  return v;
}

double read_positive_real(ProblemStream& in, const std::string& what) {
  const double v = read_real(in, what);
  if (!(v > 0.0))
    reject_at(in.tokens[in.next - 1].line, in.context + "expected " + what + " greater than 0, " +
                                               found(in.tokens[in.next - 1]));
  return v;
}

const char* field_type_name(FieldType type) {
  switch (type) {
    case FieldType::dc: return "Capacitive  with  real  values";
    case FieldType::ac_capacitive: return "Capacitive  with  complex  values";
    default: return "Capacitive-Resistive  with  complex  values";
  }
}

// Reads the fixed values of a segment (segment_kind_table), echoing each as
// it is read.
void read_fixed_data(ProblemStream& in, SegmentInput& seg, int s, std::FILE* echo) {
  const SegmentKindRow& row = *segment_kind_row(seg.kind);
  for (int k = 0; k < row.fixed_count; ++k) {
    const FixedValue& v = row.fixed[std::size_t(k)];
    seg.fixed[std::size_t(k)] = v.positive ? read_positive_real(in, v.label) : read_real(in, v.label);
    std::fprintf(echo, "%s %2d = %f\n", v.echo, s + 1, double(seg.fixed[std::size_t(k)]));
  }
  if (seg.kind == kind_angled_line && std::fabs(std::sin(double(seg.fixed[1]) * pi / 180.0)) < flat_line_tolerance)
    reject_at(in.tokens[in.next - 1].line,
              in.context + "an angled line (kind 3) cannot run parallel to the r axis (alpha " +
                  in.tokens[in.next - 1].text + " degrees); use kind 1 or kind 5 for it");
}

// Running size of the geometry, for the tolerance of the plane checks.
struct GeometrySize {
  double largest = 0.0;  // largest |r| or |z| of any node so far, m
};

// Rejects a segment that lies in the grounded plane, and nodes below it or,
// in axisymmetric geometry, on the wrong side of the axis.
void check_segment_nodes(const ProblemModel& m, int first, int last, int end_node, GeometrySize& size,
                         const ProblemStream& in, int line) {
  for (int j = first; j <= last; ++j)
    size.largest = std::max({size.largest, std::fabs(double(m.node_r[j])), std::fabs(double(m.node_z[j]))});
  if (end_node >= 0)
    size.largest = std::max({size.largest, std::fabs(double(m.node_r[end_node])), std::fabs(double(m.node_z[end_node]))});
  const double tolerance = plane_tolerance * size.largest;
  const bool axisymmetric = m.geometry == Geometry::axisymmetric;
  const char* height = axisymmetric ? "z" : "y";

  bool in_plane = end_node < 0 || std::fabs(m.node_z[end_node]) <= tolerance;
  for (int j = first; j <= last; ++j) in_plane = in_plane && std::fabs(m.node_z[j]) <= tolerance;
  if (in_plane)
    reject_at(line, in.context + "the segment lies in the plane " + height +
                        " = 0. That plane is always the grounded conductor (every charge has its mirror "
                        "image below it), so a boundary on it gets only zero coefficients and the system "
                        "cannot be solved; leave the ground plane out of the file");

  // Coincident nodes would give two equal rows and a singular system.
  for (int j = first; j <= last; ++j) {
    const int to = j < last ? j + 1 : end_node;
    const double length = std::hypot(double(m.node_r[to]) - m.node_r[j], double(m.node_z[to]) - m.node_z[j]);
    if (length <= zero_length_tolerance * size.largest)
      reject_at(line, in.context + "element " + std::to_string(j) +
                          " has no length: the segment ends where it starts, or has more elements than its "
                          "length can hold");
  }

  std::vector<int> nodes;
  for (int j = first; j <= last; ++j) nodes.push_back(j);
  if (end_node >= 0) nodes.push_back(end_node);
  for (const int j : nodes) {
    char where[160];
    if (m.node_z[j] < -tolerance) {
      std::snprintf(where, sizeof where, "node %d lies below the plane %s = 0 (%s = %g)", j, height, height,
                    double(m.node_z[j]));
      reject_at(line, in.context + where +
                          "; that plane is the grounded conductor and every boundary must lie above it");
    }
    if (axisymmetric && m.node_r[j] < -tolerance) {
      std::snprintf(where, sizeof where, "node %d lies at r = %g", j, double(m.node_r[j]));
      reject_at(line, in.context + where +
                          ", but in axisymmetric geometry r is the distance from the axis and cannot be negative");
    }
  }
}

// The larger side of the box around every node; never 0, as every element
// has a length.
double geometry_extent(const ProblemModel& m) {
  double r_low = m.node_r[0], r_high = r_low, z_low = m.node_z[0], z_high = z_low;
  for (int n = 0; n <= m.last_node; ++n) {
    r_low = std::min(r_low, m.node_r[n]);
    r_high = std::max(r_high, m.node_r[n]);
    z_low = std::min(z_low, m.node_z[n]);
    z_high = std::max(z_high, m.node_z[n]);
  }
  const double extent = std::max(r_high - r_low, z_high - z_low);
  return extent > 0.0 ? extent : 1.0;
}

// A word that begins like a number: digits, or a sign or point before one.
bool begins_with_number(const std::string& w) {
  std::size_t k = 0;
  if (k < w.size() && (w[k] == '+' || w[k] == '-')) ++k;
  if (k < w.size() && w[k] == '.') ++k;
  return k < w.size() && std::isdigit(static_cast<unsigned char>(w[k])) != 0;
}

// Values after the last boundary are ignored, but when they begin with a
// number they are most likely a segment or boundary the counts left out.
void warn_about_trailing_values(const ProblemStream& in, std::FILE* echo, ProblemRecord& record,
                                std::vector<std::string>& warnings) {
  if (in.next >= in.tokens.size() || !begins_with_number(in.tokens[in.next].text)) return;
  std::string shown;
  const std::size_t words = 8;
  for (std::size_t k = in.next; k < in.tokens.size() && k < in.next + words; ++k) {
    const std::string& w = in.tokens[k].text;
    shown += (shown.empty() ? "" : " ") + (w.size() > 20 ? w.substr(0, 20) + "..." : w);
  }
  if (in.tokens.size() > in.next + words) shown += " \u2026";
  record.trailing_line = in.tokens[in.next].line;
  record.trailing_text = shown;
  const std::string message = std::string(problem_file_name) + ", line " + std::to_string(record.trailing_line) +
                              ": values after the last boundary are ignored: " + shown;
  warnings.push_back(message);
  std::fprintf(echo, "\n** Warning: %s\n", message.c_str());
}

// The parser itself: the model, the record and the echo, from the text.
void parse_into(const std::string& text, double run_mode, ParsedProblem& parsed, std::FILE* echo) {
  ProblemModel& model = parsed.model;
  ProblemRecord& record = parsed.record;
  ProblemStream in = tokenize(text);
  ProblemModel& m = model;

  // ---- header ----
  m.field_type = FieldType(read_int(in, "field type", 0, 2, "0, 1 or 2"));
  std::fprintf(echo, "** Type of Field =  %s\n\n", field_type_name(m.field_type));
  m.geometry = read_any_int(in, "geometry (1 axisymmetric, otherwise planar)") == 1 ? Geometry::axisymmetric
                                                                                   : Geometry::planar;
  std::fprintf(echo, "** System Geometry  =  %s\n\n", m.geometry == Geometry::axisymmetric ? "Axi - Symmetric" : "2 - Dimensional");
  // Any other value would neither solve nor read the stored results.
  m.use_stored_results = read_int(in, "stored-results flag", 0, 1, "0 solve, 1 use stored results");
  in.values.pop_back();  // what to do with the problem, not part of it
  if (run_mode > 0.0) m.use_stored_results = 1;
  m.external_field = read_source_value(in, "external field intensity", "V/m");
  std::fprintf(echo, "** External field intensity = %f\n", double(m.external_field));
  if (m.field_type == FieldType::ac_resistive) {
    m.frequency = read_real(in, "frequency in Hz");
    // Below 1e-6 Hz the field is the d.c. limit; a negative frequency is a mistake, not that.
    if (m.frequency < 0.0)
      reject_at(in.tokens[in.next - 1].line,
                "expected frequency in Hz of 0 or more, " + found(in.tokens[in.next - 1]));
    if (std::fabs(double(m.frequency)) < smallest_frequency) m.frequency = static_cast<double>(smallest_frequency);
  }
  if (m.field_type != FieldType::dc) {
    if (std::fabs(double(m.frequency)) > smallest_frequency)
      std::fprintf(echo, "** Frequency   =   %f Hz\n\n", double(m.frequency));
    else
      std::fputs("** D.C. Field **\n\n", echo);
  }
  // Every boundary holds at least two nodes, every segment at least one.
  const int boundaries = read_int(in, "number of boundaries", 1, max_total_nodes / 2,
                                  "at least 1, at most " + std::to_string(max_total_nodes / 2));
  std::fprintf(echo, "** No. of boundaries = %d\n\n", boundaries);
  for (int b = 0; b < boundaries; ++b) {
    in.context = "";
    ensure_boundary_capacity(m, b);
    m.boundary_type[b] = BoundaryKind(read_int(in, "type of boundary " + std::to_string(b + 1), 1, 3,
                                               "1 known potential, 2 dielectric interface, 3 floating potential"));
    m.vol_rho1[b] = default_resistivity;
    m.vol_rho2[b] = default_resistivity;
  }

  // ---- boundaries ----
  ContourState state;
  GeometrySize size;
  for (int b = 0; b < boundaries; ++b) {
    const int bn = b + 1;
    in.context = "boundary " + std::to_string(bn) + ": ";
    std::fprintf(echo, "----\t\tContour data for Boundary %2d\t\t---- \n\n", bn);
    std::fprintf(echo, "## Type of boundary %2d = %s\n\n", bn, boundary_kind_name(m.boundary_type[b]));
    m.boundary_closed[b] = read_int(in, "closed flag", 0, 1, "0 open, 1 closed");
    std::fprintf(echo, "** Nature of boundary %2d = %s\n", bn,
                 boundary_is_closed(m, b) ? "Closed_Boundary" : "Non_Closed_Boundary");
    m.segment_count[b] = read_int(in, "number of segments", 1, max_total_nodes,
                                     "at least 1, at most " + std::to_string(max_total_nodes));
    std::fprintf(echo, "## No. of segments in Boundary %2d = %d\n", bn, m.segment_count[b]);
    const BoundaryKind type = m.boundary_type[b];
    if (type == BoundaryKind::known_potential) {
      const double magnitude = read_source_value(in, "potential magnitude", "V");
      if (m.field_type != FieldType::dc) {
        const double phase = double(read_real(in, "potential phase in degrees")) * pi / 180.0;
        m.known_potential[b] = complex_make(magnitude * std::cos(phase), magnitude * std::sin(phase));
      } else {
        m.known_potential[b] = complex_make(magnitude, 0.0);
      }
      std::fprintf(echo, "** Known Conductor Potential of boundary %2d =  ", bn);
      if (m.field_type == FieldType::dc)
        std::fprintf(echo, "%f\n", double(complex_abs(m.known_potential[b])));
      else
        complex_fprint(echo, m.known_potential[b], 1);
    }
    if (type == BoundaryKind::interface) {
      m.permittivity1[b] = read_positive_real(in, "relative permittivity of dielectric 1");
      m.permittivity2[b] = read_positive_real(in, "relative permittivity of dielectric 2");
      m.permittivity_ratio[b] = static_cast<double>(double(m.permittivity1[b]) / m.permittivity2[b]);
      std::fputs("** Dielectric 1 is on the RHS of the boundary  &&\n", echo);
      std::fputs("   Dielectric 2 is on the LHS of the boundary  **\n", echo);
      std::fprintf(echo, ".....Permittivity of dielectric 1  = %5.2f\n", double(m.permittivity1[b]));
      std::fprintf(echo, ".....Permittivity of dielectric 2  = %5.2f\n", double(m.permittivity2[b]));
      if (m.field_type == FieldType::ac_resistive) {
        m.vol_rho1[b] = read_positive_real(in, "volume resistivity of dielectric 1 in Ohm.m");
        m.vol_rho2[b] = read_positive_real(in, "volume resistivity of dielectric 2 in Ohm.m");
      }
    }

    const int first_node = state.last_element + 1;
    state.first_node = first_node;
    state.previous_kind = 0;
    state.previous_sweep = 0.0;
    m.boundary_elements[b] = 0;
    for (int s = 0; s < m.segment_count[b]; ++s) {
      const int sn = s + 1;
      in.context = "boundary " + std::to_string(bn) + ", segment " + std::to_string(sn) + ": ";
      SegmentInput seg;
      seg.sur_rho = default_resistivity;
      seg.kind = read_int(in, "segment kind", first_segment_kind(), last_segment_kind(),
                          std::to_string(first_segment_kind()) + " to " + std::to_string(last_segment_kind()));
      const SegmentKindRow& kind = *segment_kind_row(seg.kind);
      std::fprintf(echo, "\n## Type of segment %2d = %s\n", sn, kind.echo_name);
      // Room for this segment's nodes, its end node and the margins that
      // follow the last node.
      const int room = max_total_nodes - (state.last_element + 1) - 1;
      seg.elements = read_int(in, "number of elements", 1, std::max(room, 1),
                              "at least 1, and at most " + std::to_string(max_total_nodes) +
                                  " nodes in the whole problem");
      if (m.element_count_factor > 1) {
        if (seg.elements > room / m.element_count_factor)
          reject_at(in.tokens[in.next - 1].line,
                    in.context + "with every segment's element count multiplied by " +
                        std::to_string(m.element_count_factor) + " the problem has more than " +
                        std::to_string(max_total_nodes) + " nodes");
        seg.elements *= m.element_count_factor;
      }
      if (seg.elements > room)
        reject_at(in.tokens[in.next - 1].line,
                  in.context + "the problem has more than " + std::to_string(max_total_nodes) + " nodes");
      std::fprintf(echo, "** No. of elements in segment %2d = %d\n\n", sn, seg.elements);
      if (type == BoundaryKind::interface && m.field_type == FieldType::ac_resistive) {
        seg.sur_rho = read_positive_real(in, "surface resistivity in Ohm");
        std::fprintf(echo, "** Surface resistivity of segment %2d = %10.3e Ohm\n\n", sn, double(seg.sur_rho));
      }
      read_fixed_data(in, seg, s, echo);
      seg.start = read_real(in, kind.start_label);
      seg.end = read_real(in, kind.end_label);
      const int line = in.tokens[in.next - 1].line;

      const int last = state.last_element + seg.elements;
      ensure_node_capacity(m, last + 1);
      ensure_junction_capacity(m, b, s);
      SegmentRecord segment_record;
      segment_record.boundary = b;
      segment_record.segment = s;
      segment_record.first_node = state.last_element + 1;
      if (s > 0) {
        segment_record.junction_r = m.node_r[segment_record.first_node];
        segment_record.junction_z = m.node_z[segment_record.first_node];
      }
      discretize_segment(m, b, s, seg, state, echo);
      const bool last_segment = s == m.segment_count[b] - 1;
      const bool closed = boundary_is_closed(m, b);
      const int end_node = (last_segment && closed) ? first_node : last + 1;
      check_segment_nodes(m, last - seg.elements + 1, last, end_node, size, in, line);
      // An angled line is measured along z: an element of it that the arc
      // after it has laid along r cannot be described.
      if (state.flattened_element >= 0)
        reject_at(line, in.context + "element " + std::to_string(state.flattened_element) +
                            " of the angled line (kind 3) before this arc lies along the r axis once its end is "
                            "moved onto the arc's start; end the line where the arc starts, or give it by its end "
                            "points (kind 5)");
      record.segments.push_back(segment_record);
      record.segments.back().line = line;
      record.segments.back().input = seg;
    }

    std::fprintf(echo, "\n----\t\tNo. of elements in Boundary %2d = %4d\t\t----\n\n", bn, m.boundary_elements[b]);
    const int last_element = state.last_element;
    if (!boundary_is_closed(m, b)) ++state.last_element;
    set_boundary_range(m, b, first_node, last_element, state.last_element);
    m.last_junction[b] = m.segment_count[b] - 2 + ((boundary_is_closed(m, b) && m.segment_count[b] > 1) ? 1 : 0);
  }
  m.last_boundary = boundaries - 1;
  m.last_node = state.last_element;
  m.size = geometry_extent(m);

  warn_about_trailing_values(in, echo, record, parsed.warnings);
  record.values = std::move(in.values);
}

}  // namespace

ParsedProblem parse_problem(const std::string& text, double run_mode, int element_count_factor) {
  ParsedProblem parsed;
  parsed.model.element_count_factor = element_count_factor;
  MemoryStream echo;
  try {
    parse_into(text, run_mode, parsed, echo.get());
  } catch (const RunError& e) {
    throw ProblemError(e.what(), echo.text());
  }
  parsed.echo = echo.text();
  return parsed;
}

std::string contour_table(const ProblemModel& m) {
  MemoryStream con;
  const int boundaries = m.last_boundary + 1;
  int rows = 0;
  for (int b = 0; b < boundaries; ++b) rows = std::max(rows, m.boundary_elements[b]);
  for (int k = 0; k <= rows; ++k) {
    for (int b = 0; b < boundaries; ++b) {
      const int first = boundary_first_node(m, b);
      const int elements = m.boundary_elements[b];
      const bool closed = boundary_is_closed(m, b);
      // Each contour is drawn closed or to its end node, then stays there.
      int node = first + std::min(k, elements);
      if (closed && k >= elements) node = first;
      std::fprintf(con.get(), "%f\t%f\t", double(m.node_r[node]), double(m.node_z[node]));
    }
    std::fputs("\n", con.get());
  }
  return con.text();
}
