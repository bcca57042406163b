// A failure that ends the run: the message goes to the error stream as it
// stands and the program ends with exit status 1. Files written before stay
// as written.
#pragma once

#include <stdexcept>
#include <string>

struct RunError : std::runtime_error {
  explicit RunError(const std::string& message) : std::runtime_error(message) {}
};
