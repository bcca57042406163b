/*
 * Answers thread questions from OpenMP where it is compiled in, otherwise as for a single thread.
 */
#include "solver/base/worker_threads.h"

#ifdef _OPENMP
#include <omp.h>
#endif

int worker_threads(int requested) {
#ifdef _OPENMP
  // Checked first, so inside a parallel region even an explicit request yields 1.
  if (omp_in_parallel()) return 1;
  return requested > 0 ? requested : omp_get_max_threads();
#else
  (void)requested;
  return 1;
#endif
}

int worker_index() {
#ifdef _OPENMP
  return omp_get_thread_num();
#else
  return 0;
#endif
}

int team_size() {
#ifdef _OPENMP
  return omp_get_num_threads();
#else
  return 1;
#endif
}
