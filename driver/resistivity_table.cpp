#include "driver/resistivity_table.h"

#include <cassert>
#include <cstddef>
#include <cstdlib>
#include <optional>

#include "driver/driver_error.h"
#include "driver/word_stream.h"

namespace {

// A word that reads as a number as a whole, finite or not (1e60, inf, nan).
bool reads_as_number(const std::string& word) {
  char* end = nullptr;
  std::strtod(word.c_str(), &end);
  return end != word.c_str() && *end == '\0';
}

}  // namespace

ResistivityTable read_resistivity_table(const std::string& name) {
  WordStream words = read_word_stream(name);
  ResistivityTable table;
  while (!at_end(words)) {
    const std::string& word = words.words[words.next];
    const std::optional<double> stress = parse_float_word(word);
    const std::size_t row = table.stress.size() + 1;
    if (!stress) {
      if (!reads_as_number(word)) break;  // the table ends at the first word that is not a number
      throw DriverError("Resistivity table " + name + ": the stress of row " + std::to_string(row) +
                        " is not a finite number: \"" + word + "\"\n");
    }
    ++words.next;
    const std::optional<std::string> rho_word = next_word(words);
    const std::optional<double> rho = rho_word ? parse_float_word(*rho_word) : std::nullopt;
    if (!rho)
      throw DriverError("Resistivity table " + name + ": row " + std::to_string(row) +
                        " has a stress but no valid resistivity\n");
    // The solver divides by the resistivity; zero or less is no material.
    if (!(*rho > 0.0))
      throw DriverError("Resistivity table " + name + ": the resistivity of row " + std::to_string(row) +
                        " is not greater than 0: \"" + *rho_word + "\"\n");
    if (!table.stress.empty() && !(*stress > table.stress.back()))
      throw DriverError("Resistivity table " + name + ": the stress of row " + std::to_string(row) +
                        " does not rise above that of row " + std::to_string(row - 1) + "\n");
    table.stress.push_back(*stress);
    table.rho.push_back(*rho);
  }
  if (table.stress.empty())
    throw DriverError("Resistivity table " + name + " holds no rows of stress and resistivity\n");
  return table;
}

double interpolate_rho(const ResistivityTable& table, double s) {
  // The reader refuses an empty table.
  assert(!table.stress.empty() && table.rho.size() == table.stress.size());
  const std::size_t count = table.stress.size();
  if (s < table.stress[0]) return table.rho[0];
  if (s > table.stress[count - 1]) return table.rho[count - 1];
  for (std::size_t k = 0; k + 1 < count; ++k) {
    if (table.stress[k] <= s && s <= table.stress[k + 1]) {
      const double rise = table.rho[k + 1] - table.rho[k];
      return table.rho[k] + rise * (s - table.stress[k]) / (table.stress[k + 1] - table.stress[k]);
    }
  }
  // Only a one-row table with s equal to its stress gets here.
  return table.rho[count - 1];
}
