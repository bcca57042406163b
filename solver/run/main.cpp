// ferrinl: the surface-charge field solver.
#include <csignal>
#include <string>
#include <vector>

#include "solver/run/run_sequence.h"

int main(int argc, char** argv) {
  // A file-size limit (ulimit -f) would kill the run without a word; ignored,
  // the write fails with EFBIG and the run says which file and ends with 1.
  std::signal(SIGXFSZ, SIG_IGN);
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return run_solver(arguments);
}
