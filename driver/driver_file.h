// Text files of the driver, owned for the duration of one step (closed on
// every path, outputs checked when closed).
#pragma once

#include <cstdio>
#include <memory>
#include <string>

struct DriverFileCloser {
  void operator()(std::FILE* f) const { if (f) std::fclose(f); }
};

// An open file and the name it was opened under (for messages).
struct DriverFile {
  std::unique_ptr<std::FILE, DriverFileCloser> file;
  std::string name;
  std::FILE* get() const { return file.get(); }
  explicit operator bool() const { return bool(file); }
};

// Opens an output ("w" or "a"); a failure names the file and ends the run.
DriverFile open_output_file(const std::string& name, const char* mode = "w");
// Closes an output and checks that everything reached the disk; a failed
// write (disk full, I/O error) names the file and ends the run.
void close_output_checked(DriverFile& file);
// True if the file can be opened for reading (the existence test of the run).
bool input_file_opens(const std::string& name);
// The message for a required input that does not open.
std::string cannot_open_message(const std::string& name);
