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

}  // namespace

RunState solve_in_directory(const std::string& problem_text, const std::string& names_text,
                            const std::filesystem::path& directory, int threads, int element_count_factor) {
  write_input(directory, "norvex.in", problem_text);
  write_input(directory, "fnam.in", names_text);
  RunState run;
  run.run_mode = -1.0;
  run.thread_count = threads;
  run.model.element_count_factor = element_count_factor;
  run.directory = directory;
  run.console = false;
  run_stages(run);
  return run;
}
