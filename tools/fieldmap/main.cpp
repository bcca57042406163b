// ferrin_fieldmap: potential and field magnitude of a solved problem on a
// grid of points, for colour maps.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "solver/base/run_error.h"
#include "tools/fieldmap/evaluate_field_map.h"
#include "tools/fieldmap/field_map_arguments.h"
#include "tools/fieldmap/field_map_grid.h"
#include "tools/fieldmap/load_stored_results.h"
#include "tools/fieldmap/write_field_map.h"

namespace {

// Loading comes first because the default window, the geometry check and the default spacing are
// all taken from the loaded model. The table is written into the results directory itself.
int make_field_map(const FieldMapRequest& request) {
  const std::filesystem::path dir = std::filesystem::absolute(request.results_dir).lexically_normal();
  RunState run;
  load_stored_results(dir, run);

  const MapWindow window = request.window ? *request.window : default_map_window(run.model);
  // A default window passes through the same check as a requested one.
  check_map_window(window, run.model.geometry);
  // The grid resolves the elements where the stress is highest (a slender
  // rod is then several cells across).
  MapGrid grid = default_map_grid(window, element_length_at(run.model, run.max_stress_node));
  // A positive nr replaces both default counts, so nz is taken from the request along with it; the
  // window stays as chosen above.
  if (request.nr > 0) {
    grid.nr = request.nr;
    grid.nz = request.nz;
  }
  // hardware_concurrency may return 0 when the count is unknown. With no thread count requested, 8
  // reported cores give 8 threads and 0 gives 1.
  const unsigned cores = std::thread::hardware_concurrency();
  const int threads = request.threads > 0 ? request.threads : (cores > 0 ? static_cast<int>(cores) : 1);

  const std::vector<FieldMapPoint> points = evaluate_field_map(run, grid, threads);
  const std::filesystem::path out = dir / field_map_file_name;
  write_field_map(out.string(), grid, points);
  std::printf("%s: %d x %d points, r %g to %g m, z %g to %g m\n", out.string().c_str(), grid.nr, grid.nz,
              window.r_min, window.r_max, window.z_min, window.z_max);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A file-size limit (ulimit -f) would kill the run without a word; ignored,
  // the write fails with EFBIG and the run says which file and ends with 1.
  std::signal(SIGXFSZ, SIG_IGN);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  try {
    const FieldMapRequest request = parse_field_map_arguments(arguments);
    if (request.help) {
      std::fputs(field_map_usage(), stdout);
      return 0;
    }
    return make_field_map(request);
  } catch (const RunError& e) {
    std::fflush(stdout);
    std::fputs(e.what(), stderr);
  } catch (const std::bad_alloc&) {
    std::fflush(stdout);
    std::fputs("ferrin_fieldmap: not enough memory for this map\n", stderr);
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "ferrin_fieldmap: %s\n", e.what());
  }
  return 1;
}
