#include "solver/run/create_system_matrix.h"

#include <cstdio>
#include <string>

#include <unistd.h>

#include "solver/base/run_error.h"

namespace {

// Rows and entries per row beyond the nodes: the right-hand-side column and
// the evaluation slots share the per-node margin.
constexpr int node_margin = 5;

std::string size_text(double bytes) {
  const double mib = bytes / (1024.0 * 1024.0);
  const bool gib = mib >= 1024.0;
  std::string text(48, '\0');
  const int length = std::snprintf(text.data(), text.size(), "%.1f %s", gib ? mib / 1024.0 : mib, gib ? "GiB" : "MiB");
  text.resize(length > 0 ? std::size_t(length) : 0);
  return text;
}

// Physical memory of the machine in bytes, 0 if it cannot be told.
double physical_memory_bytes() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long page_size = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page_size <= 0) return 0.0;
  return double(pages) * double(page_size);
}

// What the system reports as available for a new allocation without
// swapping ("MemAvailable" of /proc/meminfo): the total would let a problem
// pass that the kernel then kills when other work holds the memory. The
// physical memory where that is not reported.
double available_memory_bytes() {
  std::FILE* meminfo = std::fopen("/proc/meminfo", "r");
  if (meminfo) {
    char line[256];
    double kib = -1.0;
    while (std::fgets(line, sizeof line, meminfo))
      if (std::sscanf(line, "MemAvailable: %lf kB", &kib) == 1) break;
    std::fclose(meminfo);
    if (kib > 0.0) return kib * 1024.0;
  }
  return physical_memory_bytes();
}

}  // namespace

std::uint64_t system_matrix_bytes(int last_node, SystemArithmetic arithmetic) {
  const std::uint64_t n = std::uint64_t(last_node + node_margin);
  return n * n * (arithmetic == SystemArithmetic::real ? sizeof(double) : sizeof(Complex));
}

void check_system_fits(int last_node, SystemArithmetic arithmetic) {
  const double needed = double(system_matrix_bytes(last_node, arithmetic));
  const double available = available_memory_bytes();
  if (available > 0.0 && needed > available)
    throw RunError("\nError: the system of " + std::to_string(last_node + 1) + " nodes needs " + size_text(needed) +
                   " of memory for its matrix, more than this machine has available (" + size_text(available) +
                   " of " + size_text(physical_memory_bytes()) + ").\n");
}

void check_compressed_system_fits(int last_node, std::size_t bytes) {
  const double needed = double(bytes);
  const double available = available_memory_bytes();
  if (available > 0.0 && needed > available)
    throw RunError("\nError: the system of " + std::to_string(last_node + 1) + " nodes needs " + size_text(needed) +
                   " of memory in compressed form, more than this machine has available (" + size_text(available) +
                   " of " + size_text(physical_memory_bytes()) + ").\n");
}

SystemMatrix create_system_matrix(int last_node, SystemArithmetic arithmetic) {
  check_system_fits(last_node, arithmetic);
  SystemMatrix m = make_unfilled_system_matrix(last_node + node_margin, arithmetic);
  // The node rows are zeroed by the assembly, each on the thread that builds
  // it; the margin rows beyond the nodes are no node's, so zeroed here.
  zero_rows(m, last_node + 1, m.rows - 1);
  return m;
}
