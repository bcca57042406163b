/*
 * Fills the map by sharing the points among threads. The calling thread and the pool run the same
 * loop, which claims blocks of indices from one atomic counter and stores each result in its own
 * slot of a vector sized beforehand. The first exception is kept under a lock, stops further
 * claims and is rethrown after the join.
 */
#include "tools/fieldmap/evaluate_field_map.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "solver/evaluation/field_at_point.h"

namespace {

// Points a thread takes at a time: large enough that the shared counter is
// rarely contended, small enough that the threads finish together.
constexpr std::size_t points_per_claim = 16;

FieldMapPoint evaluate_point(const RunState& run, double r, double z, LocateTable& scratch) {
  const PointField f = field_at_point(run, r, z, scratch);
  FieldMapPoint p;
  p.r = r;
  p.z = z;
  p.potential = run.model.field_type == FieldType::dc ? f.potential.re : complex_abs(f.potential);
  p.field = (f.on_interface == 1 && f.peak2 > f.peak1) ? f.peak2 : f.peak1;
  return p;
}

}  // namespace

std::vector<FieldMapPoint> evaluate_field_map(const RunState& run, const MapGrid& grid, int threads) {
  const std::size_t nr = static_cast<std::size_t>(grid.nr);
  const std::size_t count = nr * static_cast<std::size_t>(grid.nz);
  std::vector<FieldMapPoint> points(count);
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr failure;
  std::mutex failure_lock;

  const auto work = [&]() {
    try {
      // One table per thread, since field_at_point takes it by non-const reference.
      LocateTable scratch = make_locate_table();
      while (!failed.load()) {
        const std::size_t first = next.fetch_add(points_per_claim);
        // The counter may run past count: with 713 points the claim at 704 covers 704 to 712, and
        // the one at 720 ends the loop.
        if (first >= count) break;
        const std::size_t last = std::min(count, first + points_per_claim);
        for (std::size_t k = first; k < last; ++k) {
          const int ir = static_cast<int>(k % nr), iz = static_cast<int>(k / nr);
          const double r = grid_coordinate(grid.window.r_min, grid.window.r_max, ir, grid.nr);
          const double z = grid_coordinate(grid.window.z_min, grid.window.z_max, iz, grid.nz);
          points[k] = evaluate_point(run, r, z, scratch);
        }
      }
    } catch (...) {
      const std::lock_guard<std::mutex> hold(failure_lock);
      // An exception leaving a thread's function would terminate the program, so it is carried to
      // the caller; later ones are dropped.
      if (!failure) failure = std::current_exception();
      failed.store(true);
    }
  };

  const int n_threads = std::max(1, threads);
  std::vector<std::thread> pool;
  pool.reserve(static_cast<std::size_t>(n_threads - 1));
  for (int t = 1; t < n_threads; ++t) {
    // Fewer threads than asked for (the system refuses more) give the same map.
    try {
      pool.emplace_back(work);
    } catch (const std::system_error&) {
      break;
    }
  }
  work();
  // The threads use this function's locals by reference, so all must end before failure is read or
  // points returned.
  for (auto& t : pool) t.join();
  if (failure) std::rethrow_exception(failure);
  return points;
}
