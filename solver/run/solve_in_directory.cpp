/*
 * Runs the solver in a caller's directory: both input texts are on disk before the run sequence
 * starts, and the state it filled is handed back.
 */
#include "solver/run/solve_in_directory.h"

#include <cstdio>

#include "solver/base/text_file.h"
#include "solver/run/run_sequence.h"

namespace {

void write_input(const std::filesystem::path& directory, const char* name, const std::string& text) {
  TextFile file = open_for_writing(file_in(directory, name));
  std::fwrite(text.data(), 1, text.size(), file.get());
  // The count written is not looked at above, because a failed write is reported here.
  close_checked(file);
}

}  // namespace

RunState solve_in_directory(const std::string& problem_text, const std::string& names_text,
                            const std::filesystem::path& directory, int threads, SolverChoice solver) {
  write_input(directory, "norvex.in", problem_text);
  write_input(directory, "fnam.in", names_text);
  RunState run;
  start_run(run, library_run_options(threads, solver), -1.0);
  run.directory = directory;
  run.console = false;
  run_sequence(run, RunEntry::run_mode);
  return run;
}
