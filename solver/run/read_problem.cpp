/*
 * Loads the problem text into memory under a size limit, has it parsed, and hands the result to
 * the caller. The reporting path also writes the echo and contour files and prints warnings, while
 * the quiet path only answers whether the problem could be read. Both parse into a separate object
 * and move it out at the end, so a failed parse leaves the caller's model and record as they were.
 */
#include "solver/run/read_problem.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "solver/base/run_error.h"
#include "solver/base/text_file.h"
#include "solver/problem/parse_problem.h"

namespace {

const char* const problem_file_name = "norvex.in";
const char* const echo_file_name = "norvex.out";
const char* const contour_file_name = "norvex.con";

// Largest problem file read. The node limit allows about a million segments
// of a few dozen characters each; a larger file is not a problem file (or
// not a finite one, such as a device), and reading it would only exhaust
// the memory.
constexpr std::size_t max_problem_file_bytes = std::size_t(64) << 20;

}  // namespace

std::string read_problem_text(const std::filesystem::path& directory) {
  const std::string name = file_in(directory, problem_file_name);
  std::error_code ec;
  // Tested first because on Linux a directory can be opened for reading and only the read itself
  // fails, which would look like an empty file.
  if (std::filesystem::is_directory(name, ec))
    throw RunError("\nError in " + name + ": it is a directory, not a problem file.\n");
  TextFile input = try_open_for_reading(name);
  if (!input) throw RunError("\nCan not open file " + name + "  !\n");
  std::string text;
  std::vector<char> buffer(65536);
  std::size_t got = 0;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), input.get())) > 0) {
    text.append(buffer.data(), got);
    // Checked after each block, so the text never exceeds the limit by more than one buffer of
    // 65536 bytes, even when the input has no end.
    if (text.size() > max_problem_file_bytes)
      throw RunError("\nError in " + name + ": the file is larger than " +
                     std::to_string(max_problem_file_bytes >> 20) +
                     " MiB; a problem file holds a few numbers per segment, so this is not one.\n");
  }
  return text;
}

namespace {

void write_text(const std::string& name, const std::string& text) {
  TextFile file = open_for_writing(name);
  std::fwrite(text.data(), 1, text.size(), file.get());
  close_checked(file);
}

}  // namespace

void read_problem(ProblemModel& model, double run_mode, ProblemRecord& record,
                  const std::filesystem::path& directory) {
  const std::string text = read_problem_text(directory);
  ParsedProblem parsed;
  try {
    // The element count factor is an input taken from the caller's model, so it must be set before
    // the call; the model is replaced only further down.
    parsed = parse_problem(text, run_mode, model.element_count_factor);
  } catch (const ProblemError& e) {
    // The echo shows how far the reading got.
    write_text(file_in(directory, echo_file_name), e.echo);
    // Passes on the same ProblemError, so the caller still gets its details; norvex.con is not
    // written in this case.
    throw;
  }
  for (const std::string& warning : parsed.warnings) std::fprintf(stderr, "\nWarning: %s\n", warning.c_str());
  write_text(file_in(directory, echo_file_name), parsed.echo);
  write_text(file_in(directory, contour_file_name), contour_table(parsed.model));
  model = std::move(parsed.model);
  record = std::move(parsed.record);
}

void read_problem(ProblemModel& model, double run_mode) {
  ProblemRecord record;
  read_problem(model, run_mode, record);
}

// A RunError from reading or from parsing becomes false; other exceptions, such as running out of
// memory, still reach the caller.
bool read_problem_quietly(ProblemModel& model, double run_mode, ProblemRecord& record,
                          const std::filesystem::path& directory) {
  try {
    ParsedProblem parsed = parse_problem(read_problem_text(directory), run_mode, model.element_count_factor);
    model = std::move(parsed.model);
    record = std::move(parsed.record);
  } catch (const RunError&) {
    return false;
  }
  return true;
}
