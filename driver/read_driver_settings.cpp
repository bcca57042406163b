/*
 * Parses the settings file strictly in order, word by word, into a DriverSettings. Small helpers
 * take a word, convert it and end the run with a DriverError naming the file and the item if that
 * fails. Values of a switched-off iteration are still read, because skipping them would shift
 * everything behind them. The switch-off rules are applied as soon as a flag is read, so the later
 * range checks and table reads see the flag in effect, not the one in the file.
 */
#include "driver/read_driver_settings.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "driver/driver_error.h"
#include "driver/word_stream.h"

namespace {

constexpr int kTitleWords = 4;  // the settings file opens with a title of four words
// Node and element numbers above this cannot belong to a problem that fits in
// memory; the bound also keeps every range sum and "last + 1" within int.
constexpr int kLargestEntryNumber = 100000000;

[[noreturn]] void fail(const WordStream& s, const std::string& what) {
  throw DriverError("Settings file " + s.file_name + ": " + what + "\n");
}

std::string take_word(WordStream& s, const std::string& what) {
  const std::optional<std::string> word = next_word(s);
  if (!word) fail(s, "the file ends before " + what);
  return *word;
}

int read_int(WordStream& s, const std::string& what) {
  const std::string word = take_word(s, what);
  const std::optional<int> value = parse_int_word(word);
  if (!value) fail(s, what + " is not an integer: \"" + word + "\"");
  return *value;
}

// Every value but iterate_flag follows one label word whose text is free.
int read_labelled_int(WordStream& s, const std::string& what) {
  take_word(s, "the label of " + what);
  return read_int(s, what);
}

// Zero passes here; the callers still read one entry for it.
int read_count(WordStream& s, const std::string& what) {
  const int count = read_labelled_int(s, what);
  if (count < 0) fail(s, what + " is negative: " + std::to_string(count));
  return count;
}

// A list of ranges, each after its own label; one range is read also when the
// count is 0. Ranges of an iteration that is on must run forwards.
void read_ranges(WordStream& s, int count, const std::string& what, bool in_use,
                 std::vector<int>& first, std::vector<int>& last) {
  const int ranges = std::max(count, 1);
  for (int k = 0; k < ranges; ++k) {
    const std::string name = what + " range " + std::to_string(k + 1);
    take_word(s, "the label of " + name);
    const int a = read_int(s, "the first entry of " + name);
    const int b = read_int(s, "the last entry of " + name);
    // Checking b against the limit covers a as well, since a may not exceed b. A range of one
    // entry, such as 5 to 5, is valid. For an iteration that is off, any two integers are
    // accepted.
    if (in_use && (a < 0 || b < a || b > kLargestEntryNumber))
      fail(s, name + " must run from a number of 0 or more to one not below it, not " +
                  std::to_string(a) + " to " + std::to_string(b));
    first.push_back(a);
    last.push_back(b);
  }
}

int at_least_one(int step) { return step < 1 ? 1 : step; }

}  // namespace

DriverSettings read_driver_settings(const std::string& settings_name) {
  WordStream s = read_word_stream(settings_name);
  DriverSettings st;

  // The title must have exactly four words: a fifth would be read as iterate_flag and shift all
  // that follows.
  for (int k = 0; k < kTitleWords; ++k) take_word(s, "the end of the title");

  st.iterate_flag = read_int(s, "iterate_flag");
  // Only the value 1 turns iterating on; any other integer gives a plain run.
  const bool iterating = st.iterate_flag == 1;

  st.null_condition = read_labelled_int(s, "null_condition");
  // Cleared before the two tests below, so an iterating run with null_condition 1 in the file
  // still keeps its sur_point_file_flag.
  if (iterating) st.null_condition = 0;

  st.sur_point_file_flag = read_labelled_int(s, "sur_point_file_flag");
  if (st.null_condition == 1) st.sur_point_file_flag = 0;

  st.initial_charge_flag = read_labelled_int(s, "initial_charge_flag");
  if (st.null_condition == 1) st.initial_charge_flag = 0;
  if (iterating) st.initial_charge_flag = 0;

  st.vol_iterate = read_labelled_int(s, "vol_iterate");
  if (!iterating) st.vol_iterate = 0;
  const bool vol_on = st.vol_iterate == 1;

  const int boundary_count = read_count(s, "the number of volume boundaries");
  take_word(s, "the label of the volume boundaries");
  // One label stands before the whole list, unlike the ranges, which have a label each. A count of
  // 0 still consumes one number, so the file must hold a placeholder there.
  for (int k = 0; k < std::max(boundary_count, 1); ++k) {
    const std::string name = "volume boundary " + std::to_string(k + 1);
    const int boundary = read_int(s, name);
    if (vol_on && boundary < 1) fail(s, name + " must be 1 or more (boundaries count from 1), not " +
                                            std::to_string(boundary));
    // Stored 0-based: boundary 3 in the file becomes 2. With the volume iteration off the number
    // is unchecked, and a 0 becomes -1.
    st.vol_boundaries.push_back(boundary - 1);
  }

  st.stress_component = read_labelled_int(s, "stress_component");
  if (vol_on && (st.stress_component < 1 || st.stress_component > 3))
    fail(s, "stress_component must be 1 (resultant), 2 (normal) or 3 (tangential), not " +
                std::to_string(st.stress_component));
  st.vol_history_step = at_least_one(read_labelled_int(s, "vol_history_step"));
  // The table is opened only when needed, so a run without the volume iteration does not require
  // the file.
  if (vol_on) st.vol_table = read_resistivity_table("rho_vol.in");

  st.sur_iterate = read_labelled_int(s, "sur_iterate");
  if (!iterating) st.sur_iterate = 0;
  const bool sur_on = st.sur_iterate == 1;
  const int element_range_count = read_count(s, "the number of element ranges");
  read_ranges(s, element_range_count, "element", sur_on, st.sur_range_first, st.sur_range_last);
  long long element_total = 0;  // wide: ranges of an iteration that is off are not checked
  // Both ends of a range count: 10 to 19 and 30 to 34 give 10 + 5 = 15 elements.
  for (std::size_t k = 0; k < st.sur_range_first.size(); ++k)
    element_total += static_cast<long long>(st.sur_range_last[k]) - st.sur_range_first[k] + 1;
  // Ranges that each pass their own check can still add up to too many: two of 1 to 60000000 hold
  // 120000000. The limit also makes the narrowing to int below exact for an iteration that is on.
  if (sur_on && element_total > kLargestEntryNumber)
    fail(s, "the element ranges hold " + std::to_string(element_total) + " elements, too many");
  st.sur_element_total = static_cast<int>(element_total);
  st.sur_history_step = at_least_one(read_labelled_int(s, "sur_history_step"));
  if (sur_on) st.sur_table = read_resistivity_table("rho_sur.in");

  st.charge_iterate = read_labelled_int(s, "charge_iterate");
  if (!iterating) st.charge_iterate = 0;
  // Resistivity iterations take precedence over charge accumulation. The flag must be final before
  // the node ranges are read, since it decides whether they are checked.
  if (vol_on || sur_on) st.charge_iterate = 0;
  const int node_range_count = read_count(s, "the number of node ranges");
  read_ranges(s, node_range_count, "node", st.charge_iterate == 1, st.charge_range_first,
              st.charge_range_last);

  st.max_iterations = read_labelled_int(s, "max_iterations");
  // Without iterating the number in the file is read but has no effect.
  if (!iterating || st.max_iterations < 1) st.max_iterations = 1;

  take_word(s, "the label of tolerance_percent");
  // The word is kept as text so that both messages below can quote it as it stands in the file.
  const std::string tolerance_word = take_word(s, "tolerance_percent");
  const std::optional<double> tolerance = parse_float_word(tolerance_word);
  if (!tolerance) fail(s, "tolerance_percent is not a number: \"" + tolerance_word + "\"");
  st.tolerance_percent = *tolerance;
  // A tolerance of 0 or less can never be met: the series would always run to max_iterations.
  if ((st.vol_iterate == 1 || st.sur_iterate == 1 || st.charge_iterate == 1) && !(st.tolerance_percent > 0.0))
    fail(s, "tolerance_percent must be greater than 0 (a series with " + tolerance_word + " can never converge)");
  return st;
}
