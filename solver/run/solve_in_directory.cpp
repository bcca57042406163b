#include "solver/run/solve_in_directory.h"

#include <cstdio>

#include "solver/base/text_file.h"
#include "solver/run/run_sequence.h"

namespace {

void write_input(const std::filesystem::path& directory, const char* name, const std::string& text) {
  TextFile file = open_for_writing(file_in(directory, name));
  std::fwrite(text.data(), 1, text.size(), file.get());
  close_checked(file);
}

RunState run_in_directory(const std::string& problem_text, const std::string& names_text,
                          const std::filesystem::path& directory, int threads, SolverChoice solver,
                          int element_count_factor, RunEntry entry) {
  write_input(directory, "norvex.in", problem_text);
  write_input(directory, "fnam.in", names_text);
  RunState run;
  start_run(run, library_run_options(threads, solver), -1.0);
  run.directory = directory;
  run.console = false;
  run.model.element_count_factor = element_count_factor;
  run_sequence(run, entry);
  return run;
}

}  // namespace

RunState solve_in_directory(const std::string& problem_text, const std::string& names_text,
                            const std::filesystem::path& directory, int threads, SolverChoice solver) {
  return run_in_directory(problem_text, names_text, directory, threads, solver, 1, RunEntry::run_mode);
}

RunState solve_mesh_in_directory(const std::string& problem_text, const std::string& names_text,
                                 const std::filesystem::path& directory, int threads, int element_count_factor,
                                 SolverChoice solver) {
  return run_in_directory(problem_text, names_text, directory, threads, solver, element_count_factor,
                          RunEntry::estimate_mesh);
}
