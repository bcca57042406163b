/*
 * Reads the solver's text outputs into vectors, one reader for each layout: records behind a
 * count, records in the order of the element ranges, and a bare column of numbers. A file that is
 * too short, holds a malformed value or is out of step with the ranges raises a DriverError naming
 * the file and the item, so a caller gets a complete result or none.
 */
#include "driver/read_solver_results.h"

#include <cassert>
#include <optional>

#include "driver/driver_error.h"
#include "driver/word_stream.h"

namespace {

[[noreturn]] void fail(const WordStream& s, const std::string& what) {
  throw DriverError("Solver result file " + s.file_name + ": " + what + "\n");
}

int read_int(WordStream& s, const std::string& what) {
  const std::optional<std::string> word = next_word(s);
  if (!word) fail(s, "the file ends before " + what);
  const std::optional<int> value = parse_int_word(*word);
  if (!value) fail(s, what + " is not an integer: \"" + *word + "\"");
  return *value;
}

double read_float(WordStream& s, const std::string& what) {
  const std::optional<std::string> word = next_word(s);
  if (!word) fail(s, "the file ends before " + what);
  const std::optional<double> value = parse_float_word(*word);
  if (!value) fail(s, what + " is not a finite number: \"" + *word + "\"");
  return *value;
}

}  // namespace

std::vector<StressRecord> read_stress_file(const std::string& name) {
  WordStream s = read_word_stream(name);
  const int count = read_int(s, "the record count");
  // Must come before the cast to an unsigned size, where a negative count would turn into a huge
  // one.
  if (count < 0) fail(s, "the record count is negative: " + std::to_string(count));
  constexpr std::size_t kWordsPerRecord = 4;  // node and three stresses
  // Counts whole records behind the count word: 11 remaining words hold 2. The test comes before
  // the allocation, so a corrupt count cannot request memory for records that are not there.
  const std::size_t available = (s.words.size() - s.next) / kWordsPerRecord;
  if (static_cast<std::size_t>(count) > available)
    fail(s, "announces " + std::to_string(count) + " records but holds only " + std::to_string(available));
  std::vector<StressRecord> records(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::string what = "record " + std::to_string(i + 1) + " of " + std::to_string(count);
    records[i].node = read_int(s, "the node of " + what);
    records[i].resultant = read_float(s, "the resultant stress of " + what);
    records[i].normal = read_float(s, "the normal stress of " + what);
    records[i].tangential = read_float(s, "the tangential stress of " + what);
  }
  return records;
}

TangentialFile read_tangential_file(const std::string& name, const std::vector<int>& first,
                                    const std::vector<int>& last) {
  assert(first.size() == last.size());
  WordStream s = read_word_stream(name);
  TangentialFile file;
  // Passed on as read; how many records are taken below depends on the ranges alone.
  file.count = read_int(s, "the element count");
  for (std::size_t k = 0; k < first.size(); ++k) {
    // A run of elements has one node more than elements: range 5 to 7 reads nodes 5, 6, 7 and 8.
    // If the next range starts at 8, that node is expected a second time.
    for (int n = first[k]; n <= last[k] + 1; ++n) {
      const std::string what = "node " + std::to_string(n) + " of element range " + std::to_string(k + 1);
      TangentialRecord record;
      record.node = read_int(s, "the record of " + what);
      // The node number proves that file and ranges are in step; otherwise a stress would be
      // stored for the wrong node.
      if (record.node != n)
        fail(s, "the record of " + what + " holds node " + std::to_string(record.node));
      record.stress = read_float(s, "the tangential stress of " + what);
      file.records.push_back(record);
    }
  }
  return file;
}

std::vector<double> read_value_column(const std::string& name, std::size_t needed,
                                     const std::string& what, const std::string& hint) {
  WordStream s = read_word_stream(name);
  const std::size_t available = s.words.size();
  // Only a shortage is an error. Words beyond the needed ones are neither parsed nor returned.
  if (available < needed)
    fail(s, "holds " + std::to_string(available) + " " + what + " but the node ranges need " +
                std::to_string(needed) + (hint.empty() ? "" : " (" + hint + ")"));
  std::vector<double> values(needed);
  for (std::size_t i = 0; i < needed; ++i) values[i] = read_float(s, what + " " + std::to_string(i + 1));
  return values;
}
