/*
 * Shows a percentage on the error stream while worker threads work through a known total. The
 * threads calling advance_progress share one atomic count, but only worker 0 goes on to the timing
 * and printing fields, so these need no lock there. start_progress must come first and
 * finish_progress last.
 */
#include "solver/run/progress.h"

#include <cstdio>

#include <unistd.h>

#include "solver/numerics/worker_threads.h"

namespace {

// Often enough to look alive, rarely enough to cost nothing.
constexpr auto update_interval = std::chrono::milliseconds(250);

}  // namespace

void start_progress(Progress& progress, const std::string& label, long total) {
  progress.label = label;
  progress.total = total;
  // A total of zero or less turns the display off, which also keeps the division in
  // advance_progress away from zero.
  progress.shown = isatty(2) == 1 && total > 0;
  progress.done.store(0, std::memory_order_relaxed);
  progress.next_update = std::chrono::steady_clock::now() + update_interval;
  progress.last_percent = -1;
  progress.printed = false;
}

void advance_progress(Progress& progress, long items) {
  if (!progress.shown) return;
  const long done = progress.done.fetch_add(items, std::memory_order_relaxed) + items;
  if (worker_index() != 0) return;
  const auto now = std::chrono::steady_clock::now();
  if (now < progress.next_update) return;
  progress.next_update = now + update_interval;
  const int percent = static_cast<int>(100.0 * double(done) / double(progress.total));
  if (percent == progress.last_percent) return;
  progress.last_percent = percent;
  std::fprintf(stderr, "\r  %s ... %3d %%", progress.label.c_str(), percent > 100 ? 100 : percent);
  std::fflush(stderr);
  progress.printed = true;
}

void finish_progress(Progress& progress) {
  // The printed line is 12 characters longer than the label at 100 %, so 16 extra blanks cover it.
  if (progress.printed) {
    // Blank the line and return to its start.
    std::fprintf(stderr, "\r%*s\r", static_cast<int>(progress.label.size()) + 16, "");
    std::fflush(stderr);
  }
  progress.printed = false;
  progress.shown = false;
}
