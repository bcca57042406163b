// Progress of a long stage (assembly, elimination, collocation evaluation,
// tracing) on standard error, shown only when standard error is a terminal:
// "  <label> ... 42 %" (or "... 1234" when the number of items is not known
// beforehand) written where the cursor stands, rewritten in place at most a
// few times a second, and wiped when the stage ends, so that the terminal
// shows the run's own console texts as they were. Standard output is never
// written (only flushed, so that its text is on the screen before the
// progress), and nothing at all is written when standard error is a file or
// a pipe.
//
// Safe to call from the threads of a parallel loop: every thread counts its
// finished items, only the first thread of the team prints.
#pragma once

#include <atomic>
#include <chrono>
#include <string>

struct Progress {
  std::string label;
  long total = 0;                      // items of the stage (rows, pivot steps, nodes, points)
  bool shown = false;                  // standard error is a terminal
  std::atomic<long> done{0};           // items finished so far, by all threads
  std::chrono::steady_clock::time_point next_update{};
  int last_percent = -1;
  bool printed = false;                // a line is on the terminal and must be cleared
};

// Starts the display of a stage; nothing is shown yet.
//
// Inputs:
//   label  name of the stage as shown ("assembly" ...)
//   total  items of the stage; 0 if not known beforehand (a count is shown
//          instead of a percentage)
// Outputs:
//   progress  reset: no items done, shown only if standard error is a terminal
void start_progress(Progress& progress, const std::string& label, long total);

// Counts finished items; prints when the first thread of a parallel loop (or
// the only thread) calls it and the last update is old.
//
// Inputs:
//   items  items finished since the last call
// Outputs:
//   progress  done raised by items (atomically; only counted when shown), the
//             line perhaps rewritten
void advance_progress(Progress& progress, long items = 1);

// Ends the display: wipes the line if one was printed.
void finish_progress(Progress& progress);
