#include "solver/plots/plot_field_along_lines.h"

#include <array>
#include <cstdio>
#include <vector>

#include "solver/evaluation/field_at_point.h"
#include "solver/base/worker_threads.h"
#include "solver/plots/console_answers.h"
#include "solver/base/progress.h"
#include "solver/base/text_file.h"

namespace {

constexpr const char* output_file_name = "norvex.lin";
constexpr const char* config_file_name = "norvex.lin_cfg";
// 49 divisions give 50 samples with both end points among them.
constexpr int samples_per_line = 50;
constexpr double divisions = 49.0;
// Most lines of one run: far more than a plot can tell apart (a count
// typed by mistake, 1000000, would otherwise fill the disk).
constexpr int most_sampled_lines = 100;

enum class Dialogue { complete, input_ended };

// Reads the line count and the lines; lines typed in completely are kept
// when the input ends.
Dialogue ask_for_lines(std::vector<SampledLine>& lines) {
  int count = 0;
  if (!ask_count("\n  ? No. of lines = ", 0, most_sampled_lines, count)) return Dialogue::input_ended;
  for (int i = 1; i <= count; ++i) {
    std::array<double, 2> start{}, end{};
    if (!ask_floats(format_prompt("    ? Starting Co-ordinates of Line %1d (rs%1d,zs%1d) = ", i, i, i), start))
      return Dialogue::input_ended;
    if (!ask_floats(format_prompt("    ? Ending   Co-ordinates of Line %1d (re%1d,ze%1d) = ", i, i, i), end))
      return Dialogue::input_ended;
    lines.push_back(SampledLine{start[0], start[1], end[0], end[1]});
  }
  return Dialogue::complete;
}

// "norvex.lin_cfg": the number of lines, then each line's end points, so
// that the samples can be placed at their distance along the line.
void write_line_config(const std::vector<SampledLine>& lines) {
  TextFile file = open_for_writing(config_file_name);
  std::fprintf(file.get(), "%d\n", static_cast<int>(lines.size()));
  for (const SampledLine& l : lines) std::fprintf(file.get(), "%f  %f  %f  %f\n", l.rs, l.zs, l.re, l.ze);
  close_checked(file);
}

}  // namespace

LineSample sample_line(const Solution& solution, const SampledLine& line, int j, LocateTable& scratch) {
  const double dr = static_cast<double>((double(line.re) - line.rs) / divisions);
  const double dz = static_cast<double>((double(line.ze) - line.zs) / divisions);
  const double r = static_cast<double>(double(j - 1) * dr + line.rs);
  const double z = static_cast<double>(double(j - 1) * dz + line.zs);
  const PointField f = field_at_point(solution, r, z, scratch);
  LineSample sample;
  sample.stress = (f.on_interface == 1 && f.peak2 > f.peak1) ? f.peak2 : f.peak1;
  sample.potential_magnitude = complex_abs(f.potential);
  return sample;
}

void plot_field_along_lines(const Solution& solution, [[maybe_unused]] int threads) {
  TextFile out = open_for_writing(output_file_name);
  std::vector<SampledLine> lines;
  const Dialogue dialogue = ask_for_lines(lines);

  // samples[(j - 1) * line count + line]: every sample on its own.
  const std::size_t line_count = lines.size();
  std::vector<LineSample> samples(line_count * samples_per_line);
  // Each sample is one thread's alone; the table is written afterwards in order.
  const long count = static_cast<long>(samples.size());
  Progress progress;
  start_progress(progress, "Field along the lines", count);
#pragma omp parallel num_threads(worker_threads(threads))
  {
    LocateTable scratch = make_locate_table();
#pragma omp for schedule(dynamic, 2)
    for (long i = 0; i < count; ++i) {
      const std::size_t index = static_cast<std::size_t>(i);
      samples[index] = sample_line(solution, lines[index % line_count], static_cast<int>(index / line_count) + 1, scratch);
      advance_progress(progress);
    }
  }
  finish_progress(progress);

  for (int j = 1; j <= samples_per_line; ++j) {
    std::fprintf(out.get(), "%5d  ", j);
    for (std::size_t k = 0; k < line_count; ++k) {
      const LineSample& s = samples[static_cast<std::size_t>(j - 1) * line_count + k];
      std::fprintf(out.get(), "%f  %f  ", double(s.potential_magnitude), double(s.stress));
    }
    std::fputc('\n', out.get());
  }
  close_checked(out);
  write_line_config(lines);
  if (dialogue == Dialogue::input_ended) report_end_of_input(output_file_name);
}
