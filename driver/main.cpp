// vferrin: runs the field solver repeatedly for field-dependent resistivities
// and accumulating surface charge.
#include <cstdio>
#include <exception>

#include "driver/driver_error.h"
#include "driver/run_driver.h"

int main() {
  try {
    run_driver();
    return 0;
  } catch (const DriverError& e) {
    std::fflush(stdout);
    std::fputs(e.what(), stderr);
    return 1;
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "vferrin: %s\n", e.what());
    return 1;
  }
}
