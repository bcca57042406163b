/*
 * Shows how far a stage has got on the terminal. start_progress resets the state, advance_progress
 * adds to an atomic count shared by the threads, and finish_progress wipes the line. Only a caller
 * with worker index 0 goes on to the timing and printing fields, which are not atomic.
 */
#include "solver/base/progress.h"

#include <cstdio>

#include <unistd.h>

#include "solver/base/worker_threads.h"

namespace {

// Often enough to look alive, rarely enough to cost nothing.
constexpr auto update_interval = std::chrono::milliseconds(250);
// Terminal controls: keep the cursor position, go back to it, and wipe from
// the cursor to the end of the line.
constexpr const char* save_cursor = "\0337";
constexpr const char* restore_cursor = "\0338";
constexpr const char* wipe_to_line_end = "\033[K";

}  // namespace

void start_progress(Progress& progress, const std::string& label, long total) {
  progress.label = label;
  progress.total = total;
  progress.shown = isatty(2) == 1;
  progress.done.store(0, std::memory_order_relaxed);
  progress.next_update = std::chrono::steady_clock::now() + update_interval;
  progress.last_percent = -1;
  progress.printed = false;
}

void advance_progress(Progress& progress, long items) {
  if (!progress.shown) return;
  // fetch_add returns the count before the addition, hence the second + items.
  const long done = progress.done.fetch_add(items, std::memory_order_relaxed) + items;
  if (worker_index() != 0) return;
  const auto now = std::chrono::steady_clock::now();
  if (now < progress.next_update) return;
  progress.next_update = now + update_interval;
  // The cursor is saved once, after pending standard output is flushed, so each rewrite returns to
  // the place just behind that text.
  if (!progress.printed) {
    std::fflush(stdout);
    std::fputs(save_cursor, stderr);
    progress.printed = true;
  }
  if (progress.total > 0) {
    const int percent = static_cast<int>(100.0 * double(done) / double(progress.total));
    // With 1000 items, 421 and 425 done both give 42, and the line is left alone.
    if (percent == progress.last_percent) return;
    progress.last_percent = percent;
    std::fprintf(stderr, "%s  %s ... %3d %%%s", restore_cursor, progress.label.c_str(), percent > 100 ? 100 : percent,
                 wipe_to_line_end);
  } else {
    std::fprintf(stderr, "%s  %s ... %ld%s", restore_cursor, progress.label.c_str(), done, wipe_to_line_end);
  }
  std::fflush(stderr);
}

void finish_progress(Progress& progress) {
  if (progress.printed) {
    std::fprintf(stderr, "%s%s", restore_cursor, wipe_to_line_end);
    std::fflush(stderr);
  }
  // Clearing shown makes later advance_progress calls return at once until the next
  // start_progress.
  progress.printed = false;
  progress.shown = false;
}
