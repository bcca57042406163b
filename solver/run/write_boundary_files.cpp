#include "solver/run/write_boundary_files.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>
#include <filesystem>
#include <map>

#include "solver/evaluation/phasor_helpers.h"
#include "solver/run/protected_file_names.h"
#include "solver/base/bounded_word.h"
#include "solver/base/run_error.h"
#include "solver/base/text_file.h"

namespace {

constexpr const char* tangential_file_name = "norvex.etan";
constexpr const char* stress_file_name = "norvex.ernt";
constexpr const char* names_file_name = "fnam.in";
// A known potential closer to 0 V than this is the grounded electrode.
constexpr double zero_potential_limit = 0.00001;


// Longest name taken from "fnam.in": the longest path Linux opens (PATH_MAX).
// The bound keeps a file without white space (or a device) from filling the
// memory.
constexpr std::size_t longest_name = 4096;

// One white-space-separated word of up to longest_name characters; empty at
// the end of the file.
std::string read_word(std::FILE* file) {
  std::string word;
  read_bounded_word(file, word, longest_name);
  if (word.size() > longest_name)
    throw RunError("Error in file " + std::string(names_file_name) + ": a name of more than " +
                   std::to_string(longest_name) + " characters.\n");
  return word;
}

struct ResultFileNames {
  std::string side1;  // table of side 1 (every boundary)
  std::string side2;  // table of side 2 (dielectric boundaries only, but always named)
};

// Two names per boundary in boundary order; later words are ignored.
std::vector<ResultFileNames> read_result_file_names(int boundary_count, const std::filesystem::path& directory) {
  TextFile file = open_for_reading(file_in(directory, names_file_name));
  std::vector<ResultFileNames> names(static_cast<std::size_t>(boundary_count));
  for (int b = 0; b < boundary_count; ++b) {
    ResultFileNames& n = names[b];
    n.side1 = read_word(file.get());
    // A UTF-8 byte-order mark before the first name is not part of it.
    if (b == 0 && n.side1.compare(0, 3, "\xEF\xBB\xBF") == 0) n.side1.erase(0, 3);
    n.side2 = read_word(file.get());
    if (n.side2.empty())
      throw RunError("Error in file " + std::string(names_file_name) + ": boundary " + std::to_string(b + 1) +
                     " needs two file names (side 1 and side 2), found " +
                     std::to_string(n.side1.empty() ? 0 : 1) + "; the problem has " +
                     std::to_string(boundary_count) + " boundaries.\n");
  }
  return names;
}

// Refuses, before anything is written, a table name that would overwrite an
// input or a result file. Only the names in use are checked: the side-2 name
// of a conductor is never created.
// A name outside the problem's directory (absolute, or through "..") would
// let a run write anywhere the user may; no table needs to leave the
// directory (a subdirectory is fine), so such a name is a mistake.
std::string outside_directory(const std::string& name) {
  const std::filesystem::path path(name);
  if (path.is_absolute()) return "an absolute path";
  for (const auto& part : path)
    if (part == "..") return "a path through \"..\"";
  return "";
}

// A conductor with a medium on both faces (a sheet) has a second table: its
// other face.
bool has_second_face(const ProblemModel& m, int b) {
  if (!is_conductor(m.boundary_type[b])) return false;
  for (int n = boundary_first_node(m, b); n <= boundary_last_node(m, b); ++n)
    if (conductor_face_of(m, n) == ConductorFace::two_faced) return true;
  return false;
}

// The table of side 2: the second name of fnam.in for an interface; for a
// sheet the side-1 name with second_face_suffix (the second word of a
// conductor may be any word, one used elsewhere too); none otherwise.
std::string side2_table_name(const ProblemModel& m, const std::vector<ResultFileNames>& names, int b) {
  if (m.boundary_type[b] == BoundaryKind::interface) return names[b].side2;
  return has_second_face(m, b) ? names[b].side1 + second_face_suffix : std::string();
}

void check_table_names(const ProblemModel& m, const std::vector<ResultFileNames>& names,
                       const std::filesystem::path& directory) {
  std::map<std::string, std::string> written;  // name -> which table
  for (int b = 0; b <= m.last_boundary; ++b)
    for (int side = 1; side <= 2; ++side) {
      const std::string name = side == 1 ? names[b].side1 : side2_table_name(m, names, b);
      if (name.empty()) continue;
      const std::string table = "the table of side " + std::to_string(side) + " of boundary " + std::to_string(b + 1);
      for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
          throw RunError("Error in file " + std::string(names_file_name) + ": " + table +
                         " has a name with a control character (byte " +
                         std::to_string(int(static_cast<unsigned char>(c))) + "); give the table another name.\n");
      const std::string outside = outside_directory(name);
      if (!outside.empty())
        throw RunError("Error in file " + std::string(names_file_name) + ": " + table + " is named \"" + name +
                       "\", " + outside + "; tables are written in the problem's directory or below it.\n");
      const std::string key = std::filesystem::path(name).lexically_normal().string();
      const auto [it, fresh] = written.emplace(key, table);
      if (!fresh)
        throw RunError("Error in file " + std::string(names_file_name) + ": " + table + " and " + it->second +
                       " are both named \"" + name + "\"; the second would overwrite the first.\n");
      const std::string replaced = protected_file_replaced_by(name, directory);
      if (!replaced.empty())
        throw RunError("Error in file " + std::string(names_file_name) + ": the table of side " +
                       std::to_string(side) + " of boundary " + std::to_string(b + 1) + " is named \"" + name +
                       "\", which would overwrite " + replaced + "; give the table another name.\n");
    }
}

// -1 when a d.c. field has exactly two known-potential electrodes, one
// grounded and the other negative: the tables then show the stresses with the
// sign of the live electrode. +1 otherwise.
double polarity_sign(const ProblemModel& m) {
  if (std::fabs(double(m.frequency)) >= stored_zero_frequency_limit) return 1.0;
  std::vector<int> electrodes;
  int grounded = -1;
  for (int b = 0; b <= m.last_boundary; ++b) {
    if (m.boundary_type[b] != BoundaryKind::known_potential) continue;
    electrodes.push_back(b);
    if (std::fabs(double(m.known_potential[b].re)) < zero_potential_limit) grounded = b;
  }
  if (electrodes.size() != 2 || grounded < 0) return 1.0;
  const int live = electrodes[0] == grounded ? electrodes[1] : electrodes[0];
  return m.known_potential[live].re < 0.0 ? -1.0 : 1.0;
}

void write_tangential_stress_file(const RunState& run) {
  const IterationSettings& s = run.settings;
  TextFile etan = open_for_writing(file_in(run.directory, tangential_file_name));
  std::fprintf(etan.get(), "%d\n", s.sur_element_total);
  const int ranges =
      std::min(s.last_sur_range + 1, int(std::min(s.sur_range_first.size(), s.sur_range_last.size())));
  const int size = int(run.node_et1.size());
  for (int k = 0; k < ranges; ++k)
    // The nodes of the range's elements: one more than the elements.
    for (int n = s.sur_range_first[k]; n <= s.sur_range_last[k] + 1; ++n) {
      if (n < 0 || n >= size)
        throw RunError("Error in file v_norvex.sin: surface range " + std::to_string(k + 1) + " (elements " +
                       std::to_string(s.sur_range_first[k]) + " to " + std::to_string(s.sur_range_last[k]) +
                       ") reaches beyond the nodes of the problem (0 to " + std::to_string(run.model.last_node) +
                       ").\n");
      std::fprintf(etan.get(), "%d\t%.17g\n", n, double(complex_abs(run.node_et1[n])));
    }
  close_checked(etan);
}

bool is_listed(const IterationSettings& s, int b) {
  if (s.vol_iterate != 1) return false;
  const int entries = std::clamp(s.last_vol_boundary + 1, 0, int(s.vol_boundaries.size()));
  const auto end = s.vol_boundaries.begin() + entries;
  return std::find(s.vol_boundaries.begin(), end, b) != end;
}

// The records "norvex.ernt" will hold: the nodes strictly between the first
// and the last node of every listed boundary, each boundary once. The driver
// reads exactly as many records as this count says.
int stress_record_count(const RunState& run) {
  const ProblemModel& m = run.model;
  int count = 0;
  for (int b = 0; b <= m.last_boundary; ++b)
    if (is_listed(run.settings, b)) count += std::max(0, boundary_last_node(m, b) - boundary_first_node(m, b) - 1);
  return count;
}

struct SideValues {
  double potential, resultant, normal, tangential;  // V, V/m; signed by the polarity
};

SideValues side_values(const RunState& run, int n, int side, double sign) {
  const bool one = side == 1;
  return {sign * complex_abs(run.node_potential[n]),
          sign * (one ? field_peak(run.node_er1[n], run.node_ez1[n]) : field_peak(run.node_er2[n], run.node_ez2[n])),
          sign * complex_abs(one ? run.node_en1[n] : run.node_en2[n]),
          sign * complex_abs(one ? run.node_et1[n] : run.node_et2[n])};
}

void write_table_line(std::FILE* file, int position, const SideValues& v) {
  std::fprintf(file, "%d\t%f\t", position, double(v.potential));
  std::fprintf(file, "%f\t", double(v.resultant));
  std::fprintf(file, "%f\t", double(v.normal));
  std::fprintf(file, "%f\n", double(v.tangential));
}

}  // namespace

void write_boundary_files(RunState& run) {
  const ProblemModel& m = run.model;
  const IterationSettings& s = run.settings;
  if (s.sur_iterate == 1) write_tangential_stress_file(run);

  const std::vector<ResultFileNames> names = read_result_file_names(m.last_boundary + 1, run.directory);
  check_table_names(m, names, run.directory);
  TextFile ernt;
  if (s.vol_iterate == 1) {
    ernt = open_for_writing(file_in(run.directory, stress_file_name));
    std::fprintf(ernt.get(), "%d\n", stress_record_count(run));
  }
  const double sign = polarity_sign(m);

  for (int b = 0; b <= m.last_boundary; ++b) {
    const std::string second = side2_table_name(m, names, b);
    TextFile side1 = open_for_writing(file_in(run.directory, names[b].side1));
    TextFile side2;
    if (!second.empty()) side2 = open_for_writing(file_in(run.directory, second));
    const bool listed = is_listed(s, b);
    const int first = boundary_first_node(m, b);
    const int last = boundary_last_node(m, b);
    for (int n = first, p = 1; n <= last; ++n, ++p) {
      const SideValues v = side_values(run, n, 1, sign);
      write_table_line(side1.get(), p, v);
      if (listed && n > first && n < last) {
        // Read back by the driver: 17 significant digits give the same double.
        std::fprintf(ernt.get(), "%d\t%.17g\t", n, double(v.resultant));
        std::fprintf(ernt.get(), "%.17g\t", double(v.normal));
        std::fprintf(ernt.get(), "%.17g\n", double(v.tangential));
      }
    }
    if (side2)
      for (int n = first, p = 1; n <= last; ++n, ++p) write_table_line(side2.get(), p, side_values(run, n, 2, sign));
    close_checked(side1);
    close_checked(side2);
  }
  close_checked(ernt);
}
