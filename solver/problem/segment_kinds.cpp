/*
 * Looks up segment kinds in the constant table, whose unbroken numbering is proved at compile
 * time, so its end rows give the number range.
 */
#include "solver/problem/segment_kinds.h"

#include <iterator>

namespace {

// The table is in the order of the kind numbers, without gaps.
constexpr bool numbered_in_order() {
  int expected = segment_kind_table[0].kind;
  for (const SegmentKindRow& row : segment_kind_table) {
    // Bounding fixed_count first keeps the label loop inside the array; kinds 1, 2, 4 would fail
    // at 4 against 3.
    if (row.kind != expected++ || row.fixed_count < 0 || row.fixed_count > most_fixed_values) return false;
    for (int k = 0; k < row.fixed_count; ++k)
      if (row.fixed[std::size_t(k)].label[0] == '\0') return false;
  }
  return true;
}
static_assert(numbered_in_order(), "segment_kind_table: kinds consecutive, every fixed value named");

}  // namespace

const SegmentKindRow* segment_kind_row(int kind) {
  for (const SegmentKindRow& row : segment_kind_table)
    if (row.kind == kind) return &row;
  // Callers must test for null, as for kind 6.
  return nullptr;
}

int first_segment_kind() { return segment_kind_table[0].kind; }
int last_segment_kind() { return segment_kind_table[std::size(segment_kind_table) - 1].kind; }
