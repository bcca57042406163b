// ferrinl: the surface-charge field solver.
#include <string>
#include <vector>

#include "solver/run/run_sequence.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return run_solver(arguments);
}
