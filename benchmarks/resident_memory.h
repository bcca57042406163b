// The resident memory of a benchmark process: its high-water mark and the
// reset of the mark (Linux /proc), shared by the benchmarks.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

// Resident memory high-water mark of this process, MiB (0 if unknown).
inline double peak_resident_mib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return 0.0;
}

// Resets the high-water mark to the present resident size.
inline void reset_peak_resident() { std::ofstream("/proc/self/clear_refs") << "5"; }
