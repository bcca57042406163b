// Feeds a dialogue's answers on standard input and collects standard output
// for the scope, for stages run in-process. The streams are restored at the
// end of the scope.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "tests/support/test_support.h"

class ConsoleRedirect {
 public:
  ConsoleRedirect(const std::filesystem::path& dir, const std::string& input)
      : input_path_(dir / "console_input.txt"), output_path_(dir / "console_output.txt") {
    test_support::write_file(input_path_, input);
    std::fflush(stdout);
    saved_in_ = ::dup(0);
    saved_out_ = ::dup(1);
    const int in = ::open(input_path_.c_str(), O_RDONLY);
    const int out = ::open(output_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (saved_in_ < 0 || saved_out_ < 0 || in < 0 || out < 0) throw std::runtime_error("cannot redirect the console");
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::close(in);
    ::close(out);
    std::clearerr(stdin);
  }
  ~ConsoleRedirect() {
    std::fflush(stdout);
    // Drop whatever of the input is still buffered.
    std::fseek(stdin, 0, SEEK_END);
    ::dup2(saved_in_, 0);
    ::dup2(saved_out_, 1);
    ::close(saved_in_);
    ::close(saved_out_);
    std::clearerr(stdin);
  }
  ConsoleRedirect(const ConsoleRedirect&) = delete;
  ConsoleRedirect& operator=(const ConsoleRedirect&) = delete;

  // What was written so far.
  std::string output() const {
    std::fflush(stdout);
    return test_support::read_file(output_path_);
  }

 private:
  std::filesystem::path input_path_;
  std::filesystem::path output_path_;
  int saved_in_ = -1;
  int saved_out_ = -1;
};
