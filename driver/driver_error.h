// A failure that ends the driver run: the message goes to the error stream as
// it stands and vferrin ends with exit status 1. Files written before stay as
// written.
#pragma once

#include <stdexcept>
#include <string>

struct DriverError : std::runtime_error {
  explicit DriverError(const std::string& message) : std::runtime_error(message) {}
};
