#include "solver/run/read_stored_results.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "solver/base/bounded_word.h"
#include "solver/base/read_numbers.h"
#include "solver/base/run_error.h"
#include "solver/base/text_file.h"
#include "solver/run/results_fingerprint.h"

namespace {

constexpr const char* charge_file_name = "norvex.q";
constexpr const char* results_file_name = "norvex.rsl";

}  // namespace

// Reads the densities of nodes 0 to last_node, two numbers per node. A file
// that holds fewer is not the result of this problem.
void read_stored_charges(RunState& run) {
  TextFile file = open_for_reading(file_in(run.directory, charge_file_name));
  const int nodes = run.model.last_node + 1;
  for (int n = 0; n < nodes; ++n) {
    Complex value{};
    if (!read_float(file, value.re, "the real part of a charge density") ||
        !read_float(file, value.im, "the imaginary part of a charge density"))
      throw_bad_content(file, "it holds the charge densities of " + std::to_string(n) + " nodes, the problem has " +
                                  std::to_string(nodes));
    run.charge_density[n] = value;
  }
  // Checked on the descriptor that was read: the very bytes the run uses.
  check_recorded_file(file, charge_file_name, run.directory);
}

namespace {

// The longest stored value is 24 characters ("%.17g" of a negative double
// with an exponent); a longer word is no stored value.
constexpr std::size_t longest_stored_word = 64;

// The next word, with one character more than a stored value can have when
// it is longer (a stream of digits without end, a device).
std::string stored_word(std::FILE* file) {
  std::string word;
  read_bounded_word(file, word, longest_stored_word);
  return word;
}

// One stored value: false when the file ends or the word is not a number.
bool stored_value(std::FILE* file, double& value) {
  const std::string word = stored_word(file);
  if (word.empty() || word.size() > longest_stored_word) return false;
  char* end = nullptr;
  value = std::strtod(word.c_str(), &end);
  return end == word.c_str() + word.size();
}

}  // namespace

// Reads max_stress_node and the nine values of every node in file order. A
// file that ends early or holds something other than numbers would leave
// nodes without results, so it ends the run instead. Every word is read with
// a bound, so a file without an end cannot fill the memory.
void read_stored_node_results(RunState& run) {
  TextFile file = open_for_reading(file_in(run.directory, results_file_name));
  const ProblemModel& m = run.model;
  const std::string header = stored_word(file.get());
  char* header_end = nullptr;
  errno = 0;
  const long long node = header.empty() ? -1 : std::strtoll(header.c_str(), &header_end, 10);
  if (header.empty() || header.size() > longest_stored_word || header_end != header.c_str() + header.size())
    throw RunError("Error in file " + std::string(results_file_name) +
                   ": the first line must hold the node of the maximum stress.\n");
  if (errno == ERANGE || node < 0 || node > m.last_node)
    throw RunError("Error in file " + std::string(results_file_name) + ": the node of the maximum stress, " +
                   header + ", is not a node of the problem (0 to " + std::to_string(m.last_node) + ").\n");
  run.max_stress_node = int(node);
  const std::array<std::vector<Complex>*, 9> records = {&run.node_potential, &run.node_er1, &run.node_ez1,
                                                        &run.node_en1,       &run.node_et1, &run.node_er2,
                                                        &run.node_ez2,       &run.node_en2, &run.node_et2};
  const std::size_t size = static_cast<std::size_t>(m.last_node + 5);
  for (std::vector<Complex>* values : records) values->assign(size, Complex{});
  for (int b = 0; b <= m.last_boundary; ++b)
    for (int n = boundary_first_node(m, b); n <= boundary_last_node(m, b); ++n)
      for (std::vector<Complex>* values : records) {
        Complex& value = (*values)[n];
        if (!stored_value(file.get(), value.re) || !stored_value(file.get(), value.im))
          throw RunError("Error in file " + std::string(results_file_name) +
                         ": it ends, or holds something that is not a number, before all nine values of node " +
                         std::to_string(n) + " (the problem has " +
                         std::to_string(m.last_node + 1) + " nodes; was it written for another problem?).\n");
        // "%lf" also converts "nan", "inf" and values beyond double precision
        // (to inf); no solving run writes them, and they would pass into
        // every report and table.
        const Complex v = (*values)[n];
        if (!std::isfinite(v.re) || !std::isfinite(v.im))
          throw RunError("Error in file " + std::string(results_file_name) + ": a value of node " +
                         std::to_string(n) + " is not a finite number.\n");
      }
  check_recorded_file(file, results_file_name, run.directory);
}

void read_stored_results(RunState& run) {
  read_stored_charges(run);
  read_stored_node_results(run);
}
