// A tiny problem for the report and result-file tests: boundary 1 a
// known-potential electrode along z = 0.5 (nodes 0 to 2), boundary 2 a
// dielectric interface along r = 1.5 (nodes 3 to 5), both open, planar.
// The node results are made-up values chosen so that every column of the
// listings differs; the tests check what the reports make of them.
#pragma once

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "solver/run/run_state.h"

namespace report_fixtures {

inline constexpr int node_count = 6;

// The problem file of the fixture for field type 0, 1 or 2, taking the node
// results from the stored files (third header value 1).
inline std::string problem_text(int field_type, double electrode_potential = 100.0) {
  std::string t = std::to_string(field_type) + " 0 1 0.0";
  if (field_type == 2) t += " 50.0";
  t += "\n2\n1 2\n";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "0 1 %.3f", electrode_potential);
  t += buffer;
  t += field_type == 0 ? "\n" : " 0.0\n";
  t += "1 2 0.5 0.0 1.0\n";
  t += "0 1 2.0 1.0";
  t += field_type == 2 ? " 1e10 1e12\n" : "\n";
  t += field_type == 2 ? "2 2 1e14 1.5 0.0 1.0\n" : "2 2 1.5 0.0 1.0\n";
  return t;
}

// Made-up stored value k (0 potential, 1 er1, ... 8 et2) of node n. Side 2
// of the electrode's nodes is zero, as the evaluation leaves it.
inline Complex stored_value(int n, int k, int field_type) {
  if (n < 3 && k >= 5) return {};
  const double sign = (n + k) % 2 == 0 ? 1.0 : -1.0;
  const double re = sign * (1.5 * double(n + 1) + 0.125 * double(k));
  const double im = field_type == 0 ? 0.0 : 0.25 * double(k) - 0.5 * double(n);
  return {re, im};
}

// "norvex.rsl" of the fixture: the node of the maximum stress, then nine
// values per node.
inline std::string results_text(int field_type, int max_node = 4) {
  std::string t = std::to_string(max_node) + "\n";
  char line[96];
  for (int n = 0; n < node_count; ++n)
    for (int k = 0; k < 9; ++k) {
      const Complex v = stored_value(n, k, field_type);
      std::snprintf(line, sizeof line, "%f   %f  \n", double(v.re), double(v.im));
      t += line;
    }
  return t;
}

// "norvex.rsl" holding the node results of a run as they stand.
inline std::string results_text_of(const RunState& run) {
  std::string t = std::to_string(run.max_stress_node) + "\n";
  const std::vector<Complex>* arrays[9] = {&run.node_potential, &run.node_er1, &run.node_ez1,
                                           &run.node_en1,       &run.node_et1, &run.node_er2,
                                           &run.node_ez2,       &run.node_en2, &run.node_et2};
  char line[96];
  for (int n = 0; n <= run.model.last_node; ++n)
    for (const auto* values : arrays) {
      std::snprintf(line, sizeof line, "%f   %f  \n", double((*values)[n].re), double((*values)[n].im));
      t += line;
    }
  return t;
}

// "norvex.q" of the fixture (charges are only listed by these tests).
inline std::string charges_text() {
  std::string t;
  for (int n = 0; n < node_count; ++n) t += std::to_string(n) + ".5   0.000000  \n";
  return t;
}

// The fixture as an in-process RunState with the stored values in its node
// result arrays (field type given), for stage tests that need no problem
// reader. closed_dielectric makes boundary 2 a closed contour of the same
// three nodes.
inline RunState make_run(int field_type, bool closed_dielectric = false) {
  RunState run;
  ProblemModel& m = run.model;
  m.field_type = FieldType(field_type);
  m.frequency = 50.0;
  m.last_boundary = 1;
  m.last_node = node_count - 1;
  ensure_boundary_capacity(m, 2);
  ensure_node_capacity(m, m.last_node + 4);
  m.boundary_type[0] = BoundaryKind::known_potential;
  m.boundary_type[1] = BoundaryKind::interface;
  m.boundary_closed[1] = closed_dielectric ? 1 : 0;
  m.known_potential[0] = {100.0, 0.0};
  const int range[6] = {0, 1, 2, 3, closed_dielectric ? 5 : 4, 5};
  for (int i = 0; i < 6; ++i) m.boundary_node_range[i] = range[i];
  for (int n = 0; n < 3; ++n) {
    m.node_r[n] = 0.5 * double(n);
    m.node_z[n] = 0.5;
  }
  for (int n = 3; n < 6; ++n) {
    m.node_r[n] = 1.5;
    m.node_z[n] = 0.5 * double(n - 3);
  }
  const std::size_t size = node_count + 4;
  std::vector<Complex>* arrays[9] = {&run.node_potential, &run.node_er1, &run.node_ez1,
                                     &run.node_en1,       &run.node_et1, &run.node_er2,
                                     &run.node_ez2,       &run.node_en2, &run.node_et2};
  for (int k = 0; k < 9; ++k) {
    arrays[k]->assign(size, Complex{});
    for (int n = 0; n < node_count; ++n) (*arrays[k])[n] = stored_value(n, k, field_type);
  }
  run.charge_density.assign(size, Complex{});
  run.normal_angle.assign(size, 0.0);
  return run;
}

// Compares a text with its expected layout: everything but the numbers must
// agree byte for byte, numbers within tolerance (relative, at least absolute
// for small values). Returns "" when they agree, else where they part.
inline std::string layout_difference(const std::string& actual, const std::string& expected,
                                     double tolerance = 2e-6) {
  auto split = [](const std::string& text) {
    std::vector<std::string> parts;  // alternately text (even) and number (odd)
    auto digit = [&](std::size_t i) { return i < text.size() && std::isdigit((unsigned char)text[i]); };
    std::string piece;
    std::size_t i = 0;
    while (i < text.size()) {
      const bool sign = (text[i] == '-' || text[i] == '+') && digit(i + 1);
      if (!digit(i) && !sign) {
        piece += text[i++];
        continue;
      }
      parts.push_back(piece);
      const std::size_t from = i;
      if (sign) ++i;
      while (digit(i)) ++i;
      if (i < text.size() && text[i] == '.' && digit(i + 1))
        for (++i; digit(i);) ++i;
      if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '-' || text[j] == '+')) ++j;
        if (digit(j))
          for (i = j; digit(i);) ++i;
      }
      parts.push_back(text.substr(from, i - from));
      piece.clear();
    }
    parts.push_back(piece);
    return parts;
  };
  const auto a = split(actual), e = split(expected);
  std::size_t offset = 0;
  for (std::size_t i = 0; i < std::min(a.size(), e.size()); ++i) {
    const bool same = i % 2 == 0 ? a[i] == e[i]
                                 : std::fabs(std::stod(a[i]) - std::stod(e[i])) <=
                                       tolerance * std::max(1.0, std::fabs(std::stod(e[i])));
    if (!same) {
      const std::size_t from = offset > 40 ? offset - 40 : 0;
      return "texts part at character " + std::to_string(offset) + ": got [" + a[i] + "], expected [" + e[i] +
             "] after ..." + expected.substr(from, offset - from);
    }
    offset += e[i].size();
  }
  if (a.size() != e.size())
    return "texts differ in length: got " + std::to_string(actual.size()) + " characters, expected " +
           std::to_string(expected.size());
  return "";
}

}  // namespace report_fixtures
