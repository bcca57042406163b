/*
 * Turns the recorded ends of traced lines into words for the ending file and phrases for the
 * console. Each file row comes from ends_word, which builds on ending_word; ending_text and the
 * cut_short tests stand apart from that path and write nothing.
 */
#include "solver/plots/line_ending.h"

#include <cstdio>

#include "solver/base/text_file.h"

std::string ending_word(const LineEnding& end) {
  // Boundaries are stored 0-based and shown 1-based, so boundary 1 gives "electrode-2". The
  // default -1 gives "0", which the endings without a boundary ignore.
  const std::string n = std::to_string(end.boundary + 1);
  switch (end.how) {
    case Ending::closed: return "closed";
    case Ending::axis: return "axis";
    case Ending::plane: return "plane";
    case Ending::electrode: return "electrode-" + n;
    case Ending::left_window: return "left-window";
    case Ending::point_limit: return "point-limit";
    case Ending::step_limit: return "step-limit";
    case Ending::not_closed: return "not-closed";
    case Ending::inside_conductor: return "inside-conductor-" + n;
    case Ending::untraced: break;
  }
  return "untraced";
}

std::string ending_text(const LineEnding& end) {
  const std::string n = std::to_string(end.boundary + 1);
  switch (end.how) {
    case Ending::closed: return "closed on itself";
    case Ending::axis: return "on the axis of symmetry";
    case Ending::plane: return "on the ground plane";
    case Ending::electrode: return "on electrode " + n;
    case Ending::left_window: return "at the edge of the search window";
    case Ending::point_limit: return "cut short at the point limit";
    case Ending::step_limit: return "cut short where even the smallest step left the line";
    case Ending::not_closed: return "not closed after a full turn";
    case Ending::inside_conductor: return "inside conductor " + n;
    case Ending::untraced: break;
  }
  return "not traced";
}

bool cut_short(const LineEnding& end) {
  return end.how == Ending::point_limit || end.how == Ending::step_limit || end.how == Ending::not_closed ||
         end.how == Ending::untraced;
}

// Only first is tested for the single-word endings, so a tracer must record them there; the same
// ending in last alone would be joined, as in "plane/untraced".
std::string ends_word(const LineEnds& ends) {
  if (ends.first.how == Ending::closed || ends.first.how == Ending::untraced ||
      ends.first.how == Ending::inside_conductor || ends.first.how == Ending::not_closed)
    return ending_word(ends.first);
  return ending_word(ends.first) + "/" + ending_word(ends.last);
}

// An end left at its default counts as untraced, so a closed line needs both ends set to pass as
// complete.
bool cut_short(const LineEnds& ends) { return cut_short(ends.first) || cut_short(ends.last); }

void write_ending_file(const char* file_name, std::span<const LineEnds> lines) {
  TextFile file = open_for_writing(file_name);
  for (const LineEnds& e : lines) std::fprintf(file.get(), "%s\n", ends_word(e).c_str());
  close_checked(file);
}
